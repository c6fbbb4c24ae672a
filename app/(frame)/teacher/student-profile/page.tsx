import type { Metadata } from "next";
import { StudentProfileRoute } from "@/ui/teacher/student-profile/student_profile_route";

export const metadata: Metadata = { title: "Student Profile" };

export default function Page() {
  return <StudentProfileRoute />;
}
