import type { Metadata } from "next";
import { PlannerRoute } from "@/ui/lessons/planner/planner_route";

export const metadata: Metadata = { title: "Lesson Planner" };

export default function Page() {
  return <PlannerRoute />;
}
