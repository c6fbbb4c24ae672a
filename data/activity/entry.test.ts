import { describe, expect, it } from "vitest";
import { buildActivityEntry } from "./entry";

const NOW = { server: true };

describe("activity entry", () => {
  it.each([
    {
      name: "full entry",
      args: [
        "s1",
        "Sam",
        "STUDENT_ADDED_SONG",
        { songTitle: "A" },
        { targetStudentUid: "s1", targetTeacherUid: "t1" },
      ] as const,
      want: {
        actorUid: "s1",
        actorName: "Sam",
        actionType: "STUDENT_ADDED_SONG",
        timestamp: NOW,
        details: { songTitle: "A" },
        targetStudentUid: "s1",
        targetTeacherUid: "t1",
      },
    },
    {
      name: "no name and no details",
      args: ["s1", undefined, "RESOURCE_UPDATED", undefined, {}] as const,
      want: { actorUid: "s1", actorName: "Unknown User", actionType: "RESOURCE_UPDATED", timestamp: NOW, details: {} },
    },
    {
      name: "empty targets are left out",
      args: [
        "t1",
        "",
        "FEEDBACK_ITEM_SUBMITTED",
        null,
        { targetStudentUid: "", targetTeacherUid: null, targetResourceId: undefined, targetFeedbackId: "f1" },
      ] as const,
      want: {
        actorUid: "t1",
        actorName: "Unknown User",
        actionType: "FEEDBACK_ITEM_SUBMITTED",
        timestamp: NOW,
        details: {},
        targetFeedbackId: "f1",
      },
    },
    {
      name: "undefined details are dropped, other values kept",
      args: [
        "t1",
        "Ms Lee",
        "TEACHER_UNLINKED_STUDENT",
        {
          studentName: undefined,
          studentId: "s1",
          note: null,
          empty: "",
          zero: 0,
          nested: { a: undefined, b: 1 },
          list: [1, undefined, { c: undefined }],
        },
        { targetStudentUid: "s1", targetTeacherUid: "t1" },
      ] as const,
      want: {
        actorUid: "t1",
        actorName: "Ms Lee",
        actionType: "TEACHER_UNLINKED_STUDENT",
        timestamp: NOW,
        details: { studentId: "s1", note: null, empty: "", zero: 0, nested: { b: 1 }, list: [1, {}] },
        targetStudentUid: "s1",
        targetTeacherUid: "t1",
      },
    },
    {
      name: "details that are all undefined leave an empty map",
      args: ["t1", undefined, "TEACHER_UNLINKED_STUDENT", { studentName: undefined }, {}] as const,
      want: {
        actorUid: "t1",
        actorName: "Unknown User",
        actionType: "TEACHER_UNLINKED_STUDENT",
        timestamp: NOW,
        details: {},
      },
    },
  ])("$name", ({ args, want }) => {
    const [uid, name, type, details, targets] = args;
    expect(
      buildActivityEntry(uid, name, type, details as Record<string, unknown> | null | undefined, targets, NOW),
    ).toStrictEqual(want);
  });
});
