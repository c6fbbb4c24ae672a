"use client";

// `/teacher/student-profile?id=`: the screen's code is fetched after the page's first load.
import dynamic from "next/dynamic";
import { PageSpinner } from "@/ui/components/spinner";

export const StudentProfileRoute = dynamic(
  () => import("./student_profile_screen").then((m) => m.StudentProfileScreen),
  {
    ssr: false,
    loading: () => <PageSpinner />,
  },
);
