import { NotYetAvailable } from "@/ui/frame/pages/not_yet_available";

export default function Page() {
  return <NotYetAvailable title="Student Notes" />;
}
