"use client";

// `/top-charts`: the screen's code (and the charting library) is fetched after the page's first load.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const TopChartsRoute = dynamic(() => import("./top_charts_screen").then((m) => m.TopChartsScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
