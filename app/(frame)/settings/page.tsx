import type { Metadata } from "next";
import { SettingsRoute } from "@/ui/identity/settings/settings_route";

export const metadata: Metadata = { title: "Settings" };

export default function Page() {
  return <SettingsRoute />;
}
