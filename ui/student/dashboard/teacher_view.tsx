"use client";

// The Teacher Dashboard: Teacher ID, requested bookings, own news and linked students.

import { useState } from "react";
import type { DashboardWidgetPreferences, UserPreferences } from "@/data/types";
import { Button } from "@/ui/components/button";
import { CustomizeDialog } from "./customize_dialog";
import {
  LinkedStudentsCard,
  RequestedBookingsCard,
  TeacherIdCard,
  TeacherNewsCard,
  type TeacherSelf,
} from "./teacher_cards";
import { useWidgetLayout } from "./use_widget_layout";
import { WidgetGrid } from "./widget_grid";
import { TEACHER_WIDGETS } from "./widgets";

export function TeacherView({
  teacher,
  preferences,
}: {
  teacher: TeacherSelf;
  preferences: Partial<UserPreferences> | undefined;
}) {
  const [customizing, setCustomizing] = useState(false);
  const { widgets, toggle } = useWidgetLayout(
    teacher.uid,
    "dashboardTeacherWidgetPreferences",
    TEACHER_WIDGETS,
    preferences?.dashboardTeacherWidgetPreferences as Partial<DashboardWidgetPreferences> | undefined,
  );
  const render = (id: string) => {
    switch (id) {
      case "teacherId":
        return <TeacherIdCard teacher={teacher} />;
      case "requestedBookings":
        return <RequestedBookingsCard teacher={teacher} />;
      case "teacherNews":
        return <TeacherNewsCard teacher={teacher} />;
      case "linkedStudents":
        return <LinkedStudentsCard teacher={teacher} />;
      default:
        return null;
    }
  };
  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="font-headline text-3xl font-bold">Teacher Dashboard</h1>
          <p className="text-muted-foreground">Welcome, {teacher.displayName || "Teacher"}!</p>
        </div>
        <Button variant="outline" onClick={() => setCustomizing(true)}>
          Customize
        </Button>
      </div>
      <WidgetGrid widgets={widgets} render={render} columns="teacher" />
      <CustomizeDialog
        open={customizing}
        onOpenChange={setCustomizing}
        description="Select widgets to display."
        widgets={widgets}
        onToggle={toggle}
      />
    </div>
  );
}
