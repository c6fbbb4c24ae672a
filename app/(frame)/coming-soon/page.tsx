import { ComingSoonScreen } from "@/ui/frame/pages/coming_soon";

export default function ComingSoonPage() {
  return <ComingSoonScreen />;
}
