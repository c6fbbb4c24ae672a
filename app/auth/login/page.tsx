import { LoginRoute } from "@/ui/frame/pages/lazy_routes";

export default function LoginPage() {
  return <LoginRoute />;
}
