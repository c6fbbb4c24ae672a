"use client";

// `/profile`: the screen's code is fetched after the page's first load.
import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const ProfileRoute = dynamic(() => import("./profile_screen").then((m) => m.ProfileScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
