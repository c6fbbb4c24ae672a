import { SignedInFrame } from "@/ui/frame/layout/signed_in_frame";

export default function FrameLayout({ children }: Readonly<{ children: React.ReactNode }>) {
  return <SignedInFrame>{children}</SignedInFrame>;
}
