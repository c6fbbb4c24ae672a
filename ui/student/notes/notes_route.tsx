"use client";

// `/notes`: the screen's code (grid, table, dialogs, menus) is fetched after the page's first load, keeping
// that load as small as every other page's.
import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const NotesRoute = dynamic(() => import("./notes_screen").then((m) => m.NotesScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
