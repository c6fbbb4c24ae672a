"use client";

// `/teacher/student-notes?id=`: the screen's code is fetched after the page's first load.
import dynamic from "next/dynamic";
import { Spinner } from "@/ui/components/spinner";

const RouteSpinner = () => (
  <div className="flex justify-center py-16">
    <Spinner className="h-8 w-8" />
  </div>
);

export const StudentNotesRoute = dynamic(() => import("./student_notes_screen").then((m) => m.StudentNotesScreen), {
  ssr: false,
  loading: RouteSpinner,
});
