import { TeacherActivityRoute } from "@/ui/teacher/activity/activity_routes";

export default function Page() {
  return <TeacherActivityRoute />;
}
