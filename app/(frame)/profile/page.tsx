import type { Metadata } from "next";
import { ProfileRoute } from "@/ui/identity/profile/profile_route";

export const metadata: Metadata = { title: "My Profile" };

export default function Page() {
  return <ProfileRoute />;
}
