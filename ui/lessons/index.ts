// What the lessons area offers the other screen areas and the routes. Other areas import lessons only through
// this file; the lint configuration keeps it so.
export { CalendarFeedSettings } from "./calendar_feed";
