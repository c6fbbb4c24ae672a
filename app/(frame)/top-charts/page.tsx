import type { Metadata } from "next";
import { TopChartsRoute } from "@/ui/student/top_charts/top_charts_route";

export const metadata: Metadata = { title: "Top Charts" };

export default function Page() {
  return <TopChartsRoute />;
}
