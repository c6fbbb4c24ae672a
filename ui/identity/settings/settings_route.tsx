"use client";

// `/settings`: the screen's code is fetched after the page's first load.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const SettingsRoute = dynamic(() => import("./settings_screen").then((m) => m.SettingsScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
