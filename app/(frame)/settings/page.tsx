import { NotYetAvailable } from "@/ui/frame/pages/not_yet_available";
import { CalendarFeedSettingsRoute } from "@/ui/lessons/calendar_feed/calendar_feed_route";

export default function Page() {
  return <><NotYetAvailable title="Settings" /><div className="mx-auto max-w-2xl pb-12"><CalendarFeedSettingsRoute /></div></>;
}
