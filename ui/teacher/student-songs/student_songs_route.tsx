"use client";

// `/teacher/student-songs`: the screen's code is fetched after the page's first load.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const StudentSongsRoute = dynamic(() => import("./student_songs_screen").then((m) => m.StudentSongsScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
