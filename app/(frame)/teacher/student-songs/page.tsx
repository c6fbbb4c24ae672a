import type { Metadata } from "next";
import { Suspense } from "react";
import { RouteSpinner, StudentSongsRoute } from "@/ui/teacher/student-songs/student_songs_route";

export const metadata: Metadata = { title: "Student Songs" };

export default function Page() {
  return (
    <Suspense fallback={<RouteSpinner />}>
      <StudentSongsRoute />
    </Suspense>
  );
}
