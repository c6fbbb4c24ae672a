"use client";

// `/lyrics`: the screen's code is fetched after the page's first load.

import dynamic from "next/dynamic";
import { Spinner } from "@/ui/components/spinner";

const RouteSpinner = () => (
  <div className="flex justify-center py-16">
    <Spinner className="h-8 w-8" />
  </div>
);

export const LyricsRoute = dynamic(() => import("./lyrics_screen").then((m) => m.LyricsScreen), { ssr: false, loading: RouteSpinner });
