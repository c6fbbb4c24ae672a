import type { Metadata } from "next";
import { Suspense } from "react";
import { Spinner } from "@/ui/frame/components/spinner";
import { StudentSongsScreen } from "@/ui/teacher/student-songs/student_songs_screen";

export const metadata: Metadata = { title: "Student Songs" };

export default function Page() {
  return (
    <Suspense fallback={<div className="flex justify-center py-16"><Spinner className="h-8 w-8" /></div>}>
      <StudentSongsScreen />
    </Suspense>
  );
}
