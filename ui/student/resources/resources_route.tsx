"use client";

// `/resources`: the screen's code is fetched after the page's first load.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const ResourcesRoute = dynamic(() => import("./resources_screen").then((m) => m.ResourcesScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
