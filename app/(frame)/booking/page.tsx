import type { Metadata } from "next";
import { BookingRoute } from "@/ui/lessons/booking/booking_route";

export const metadata: Metadata = { title: "Booking" };

export default function Page() {
  return <BookingRoute />;
}
