"use client";

// The feedback screens' code is fetched after the first load, as every route's screen is.

import dynamic from "next/dynamic";
import { Spinner } from "@/ui/components/spinner";

const Loading = () => (
  <div className="flex justify-center py-16">
    <Spinner className="h-10 w-10" />
  </div>
);

const FeedbackPortalScreen = dynamic(() => import("./feedback_portal_screen").then((m) => m.FeedbackPortalScreen), {
  ssr: false,
  loading: Loading,
});
const FeedbackItemScreen = dynamic(() => import("./feedback_item_screen").then((m) => m.FeedbackItemScreen), {
  ssr: false,
  loading: Loading,
});

export function FeedbackPortalRoute() {
  return <FeedbackPortalScreen />;
}

export function FeedbackItemRoute() {
  return <FeedbackItemScreen />;
}
