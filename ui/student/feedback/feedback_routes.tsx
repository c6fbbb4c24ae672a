"use client";

// The feedback screens' code is fetched after the first load, as every route's screen is.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

const FeedbackPortalScreen = dynamic(() => import("./feedback_portal_screen").then((m) => m.FeedbackPortalScreen), {
  ssr: false,
  loading: () => <PageSpinner className="h-10 w-10" />,
});
const FeedbackItemScreen = dynamic(() => import("./feedback_item_screen").then((m) => m.FeedbackItemScreen), {
  ssr: false,
  loading: () => <PageSpinner className="h-10 w-10" />,
});

export function FeedbackPortalRoute() {
  return <FeedbackPortalScreen />;
}

export function FeedbackItemRoute() {
  return <FeedbackItemScreen />;
}
