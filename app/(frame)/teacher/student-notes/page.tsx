import type { Metadata } from "next";
import { StudentNotesRoute } from "@/ui/teacher/student-notes/student_notes_route";

export const metadata: Metadata = { title: "Student Notes" };

export default function Page() {
  return <StudentNotesRoute />;
}
