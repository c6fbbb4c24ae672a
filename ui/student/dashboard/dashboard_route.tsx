"use client";

// `/dashboard`: the screen's code is fetched after the page's first load.

import dynamic from "next/dynamic";
import { Spinner } from "@/ui/components/spinner";

function LoadingContent() {
  return (
    <div className="flex flex-col items-center justify-center gap-3 py-16 text-muted-foreground">
      <Spinner className="h-8 w-8" />
      <p>Loading dashboard content...</p>
    </div>
  );
}

export const DashboardRoute = dynamic(() => import("./dashboard_screen").then((m) => m.DashboardScreen), {
  ssr: false,
  loading: LoadingContent,
});
