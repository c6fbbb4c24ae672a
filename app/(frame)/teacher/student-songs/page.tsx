import type { Metadata } from "next";
import { Suspense } from "react";
import { PageSpinner } from "@/ui/components/spinner";
import { StudentSongsRoute } from "@/ui/teacher/student-songs/student_songs_route";

export const metadata: Metadata = { title: "Student Songs" };

export default function Page() {
  return (
    <Suspense fallback={<PageSpinner />}>
      <StudentSongsRoute />
    </Suspense>
  );
}
