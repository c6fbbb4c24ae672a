"use client";

// `/lyrics`: the screen's code is fetched after the page's first load.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const LyricsRoute = dynamic(() => import("./lyrics_screen").then((m) => m.LyricsScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
