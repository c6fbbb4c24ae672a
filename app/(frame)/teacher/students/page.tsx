import type { Metadata } from "next";
import { StudentsRoute } from "@/ui/teacher/students/students_route";

export const metadata: Metadata = { title: "Students" };

export default function Page() {
  return <StudentsRoute />;
}
