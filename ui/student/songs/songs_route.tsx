"use client";

// `/songs`: the screen's code (board, table, dialog, menus) is fetched after the page's first load, keeping
// that load as small as every other page's.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const SongsRoute = dynamic(() => import("./songs_screen").then((m) => m.SongsScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
