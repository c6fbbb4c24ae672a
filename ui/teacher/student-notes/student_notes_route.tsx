"use client";

// `/teacher/student-notes?id=`: the screen's code is fetched after the page's first load.
import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const StudentNotesRoute = dynamic(() => import("./student_notes_screen").then((m) => m.StudentNotesScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
