"use client";

// `/notes`: the screen's code (grid, table, dialogs, menus) is fetched after the page's first load, keeping
// that load as small as every other page's.
import dynamic from "next/dynamic";
import { Spinner } from "@/ui/components/spinner";

const RouteSpinner = () => (
  <div className="flex justify-center py-16">
    <Spinner className="h-8 w-8" />
  </div>
);

export const NotesRoute = dynamic(() => import("./notes_screen").then((m) => m.NotesScreen), { ssr: false, loading: RouteSpinner });
