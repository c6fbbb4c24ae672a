"use client";

// `/teacher/planner`: the screen's code is fetched after the page's first load.
import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const PlannerRoute = dynamic(() => import("./planner_screen").then((m) => m.PlannerScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
