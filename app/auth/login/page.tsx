import { LoginScreen } from "@/ui/identity/login/login_screen";

export default function LoginPage() {
  return <LoginScreen />;
}
