"use client";

// `/store`: the screen's code (catalogue, dialogs, confetti) is fetched after the page's first load.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const StoreRoute = dynamic(() => import("./store_screen").then((m) => m.StoreScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
