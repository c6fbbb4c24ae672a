import { RootRoute } from "@/ui/root/lazy_routes";

export default function RootPage() {
  return <RootRoute />;
}
