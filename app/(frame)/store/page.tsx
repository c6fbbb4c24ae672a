import type { Metadata } from "next";
import { StoreRoute } from "@/ui/student/store/store_route";

export const metadata: Metadata = { title: "Achievements & Rewards" };

export default function Page() {
  return <StoreRoute />;
}
