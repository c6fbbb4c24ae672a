import type { Metadata } from "next";
import { DashboardRoute } from "@/ui/student/dashboard/dashboard_route";

export const metadata: Metadata = { title: "Dashboard" };

export default function Page() {
  return <DashboardRoute />;
}
