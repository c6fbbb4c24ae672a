import { RootRoute } from "@/ui/frame/pages/lazy_routes";

export default function RootPage() {
  return <RootRoute />;
}
