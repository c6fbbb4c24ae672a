import { LoginRoute } from "@/ui/root/lazy_routes";

export default function LoginPage() {
  return <LoginRoute />;
}
