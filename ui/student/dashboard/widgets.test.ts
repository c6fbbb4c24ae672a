import { describe, expect, it } from "vitest";
import type { DashboardWidgetPreferences } from "@/data/types";
import {
  arrangeWidgets,
  LINKED_STUDENT_WIDGETS,
  preferenceRecord,
  TEACHER_WIDGETS,
  toggleWidget,
  UNLINKED_STUDENT_WIDGETS,
} from "./widgets";

const ids = (ws: { id: string; visible: boolean }[]) => ws.map((w) => `${w.id}${w.visible ? "" : "(hidden)"}`);

describe("dashboard widget arrangement", () => {
  it.each([
    {
      name: "no record: definition order and defaults",
      defs: LINKED_STUDENT_WIDGETS,
      record: undefined,
      want: ["rewards(hidden)", "songs", "progress", "lessons", "activity(hidden)", "studentNews"],
    },
    {
      name: "a new student's record",
      defs: LINKED_STUDENT_WIDGETS,
      record: { visibility: { rewards: false, activity: false }, order: [] },
      want: ["rewards(hidden)", "songs", "progress", "lessons", "activity(hidden)", "studentNews"],
    },
    {
      name: "a full order is followed",
      defs: TEACHER_WIDGETS,
      record: { visibility: {}, order: ["linkedStudents", "teacherNews", "requestedBookings", "teacherId"] },
      want: ["linkedStudents", "teacherNews", "requestedBookings", "teacherId"],
    },
    {
      name: "ids missing from the order come first, in definition order",
      defs: TEACHER_WIDGETS,
      record: { visibility: { teacherNews: false }, order: ["linkedStudents", "teacherId"] },
      want: ["requestedBookings", "teacherNews(hidden)", "linkedStudents", "teacherId"],
    },
    {
      name: "unknown ids in order and visibility are ignored",
      defs: UNLINKED_STUDENT_WIDGETS,
      record: {
        visibility: { lessons: true, rewards: true },
        order: ["studentNews", "progress", "bogus", "link-teacher"],
      },
      want: ["rewards", "songs", "progress", "link-teacher"],
    },
    {
      name: "the other student view's saved record",
      defs: UNLINKED_STUDENT_WIDGETS,
      record: {
        visibility: { rewards: true, songs: false, studentNews: false },
        order: ["rewards", "songs", "progress", "lessons", "activity", "studentNews"],
      },
      want: ["link-teacher", "rewards", "songs(hidden)", "progress"],
    },
    {
      name: "a malformed order counts as none",
      defs: TEACHER_WIDGETS,
      record: { visibility: { teacherId: "no" as unknown as boolean }, order: "teacherNews" as unknown as string[] },
      want: ["teacherId", "requestedBookings", "teacherNews", "linkedStudents"],
    },
  ])("$name", ({ defs, record, want }) => {
    expect(ids(arrangeWidgets(defs, record as Partial<DashboardWidgetPreferences> | undefined))).toEqual(want);
  });

  it("a toggle saves every widget's visibility and the current order", () => {
    const arranged = arrangeWidgets(TEACHER_WIDGETS, { visibility: {}, order: ["linkedStudents"] });
    expect(preferenceRecord(toggleWidget(arranged, "teacherNews"))).toEqual({
      visibility: { teacherId: true, requestedBookings: true, teacherNews: false, linkedStudents: true },
      order: ["teacherId", "requestedBookings", "teacherNews", "linkedStudents"],
    });
  });
});
