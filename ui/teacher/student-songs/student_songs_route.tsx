"use client";

// `/teacher/student-songs`: the screen's code is fetched after the page's first load.

import dynamic from "next/dynamic";
import { Spinner } from "@/ui/components/spinner";

export const RouteSpinner = () => (
  <div className="flex justify-center py-16">
    <Spinner className="h-8 w-8" />
  </div>
);

export const StudentSongsRoute = dynamic(
  () => import("./student_songs_screen").then((m) => m.StudentSongsScreen),
  { ssr: false, loading: RouteSpinner },
);
