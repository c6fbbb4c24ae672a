import { LandingCard } from "@/ui/frame/pages/landing";

export default function LoginPage() {
  return <LandingCard />;
}
