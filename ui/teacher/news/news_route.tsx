"use client";

// `/teacher/news`: the screen's code is fetched after the page's first load.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const NewsRoute = dynamic(() => import("./news_screen").then((m) => m.NewsScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
