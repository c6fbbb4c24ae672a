"use client";

// `/teacher/students`: the screen's code is fetched after the page's first load.

import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const StudentsRoute = dynamic(() => import("./students_screen").then((m) => m.StudentsScreen), {
  ssr: false,
  loading: () => <PageSpinner />,
});
