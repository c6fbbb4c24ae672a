"use client";

// The activity screens' code is fetched after the first load, as every route's screen is.

import dynamic from "next/dynamic";
import { FullScreenSpinner } from "@/ui/components/spinner";

const TeacherActivityScreen = dynamic(() => import("./teacher_activity_screen").then((m) => m.TeacherActivityScreen), {
  ssr: false,
  loading: FullScreenSpinner,
});
const AdminActivityScreen = dynamic(() => import("./admin_activity_screen").then((m) => m.AdminActivityScreen), {
  ssr: false,
  loading: FullScreenSpinner,
});

export function TeacherActivityRoute() {
  return <TeacherActivityScreen />;
}

export function AdminActivityRoute() {
  return <AdminActivityScreen />;
}
