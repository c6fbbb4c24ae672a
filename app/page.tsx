import { RootScreen } from "@/ui/frame/pages/landing";

export default function RootPage() {
  return <RootScreen />;
}
