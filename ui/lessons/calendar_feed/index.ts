export { CalendarFeedSettings } from "./calendar_feed_settings";
