"use client";

// `/songs`: the screen's code (board, table, dialog, menus) is fetched after the page's first load, keeping
// that load as small as every other page's.

import dynamic from "next/dynamic";
import { Spinner } from "@/ui/components/spinner";

export const RouteSpinner = () => (
  <div className="flex justify-center py-16">
    <Spinner className="h-8 w-8" />
  </div>
);

export const SongsRoute = dynamic(() => import("./songs_screen").then((m) => m.SongsScreen), { ssr: false, loading: RouteSpinner });
