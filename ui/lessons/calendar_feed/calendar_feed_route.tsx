"use client";

// The calendar section fetched after the page's first load, for a route that shows it on its own.
import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const CalendarFeedSettingsRoute = dynamic(
  () => import("./calendar_feed_settings").then((m) => m.CalendarFeedSettings),
  { ssr: false, loading: () => <PageSpinner /> },
);
