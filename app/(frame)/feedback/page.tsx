import { FeedbackPortalRoute } from "@/ui/student/feedback/feedback_routes";

export default function Page() {
  return <FeedbackPortalRoute />;
}
