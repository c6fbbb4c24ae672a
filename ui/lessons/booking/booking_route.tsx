"use client";

// `/booking`: the screen's code is fetched after the page's first load.
import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const BookingRoute = dynamic(() => import("./booking_screen").then((m) => m.BookingScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
