import { describe, expect, it } from "vitest";
import {
  ADMIN_ACTION_TYPES,
  actionTypeTitle,
  actionTypeWords,
  adminQueryFilters,
  indexLinkOf,
  isMissingIndexError,
  linkedStudentName,
  teacherFeed,
  userFilterLabel,
  type FeedEntry,
} from "./feeds";

const at = (ms: number | null) =>
  ms === null ? null : { seconds: ms / 1000, nanoseconds: 0, toDate: () => new Date(ms), toMillis: () => ms };
const entry = (id: string, ms: number | null, actorUid: string, targetStudentUid?: string): FeedEntry => ({
  id,
  actorUid,
  actorName: actorUid,
  actionType: "X",
  details: {},
  timestamp: at(ms),
  ...(targetStudentUid ? { targetStudentUid } : {}),
});

describe("the teacher's feed", () => {
  const targeted = [entry("a", 3000, "s1", "s1"), entry("both", 2000, "T", "s2"), entry("c", 1000, "s2", "s2")];
  const own = [entry("both", 2000, "T", "s2"), entry("d", 4000, "T", "s1"), entry("none", null, "T")];
  it.each([
    ["all, newest: merged by id, each once", "all", "newest", ["d", "a", "both", "c", "none"]],
    ["all, oldest: no time counts as zero", "all", "oldest", ["none", "c", "both", "a", "d"]],
    ["one student: their own and the teacher's actions on them", "s1", "newest", ["d", "a"]],
    ["another student", "s2", "oldest", ["c", "both"]],
    ["a student with no entries", "s9", "newest", []],
  ])("%s", (_case, student, sort, ids) => {
    expect(teacherFeed(targeted, own, student, sort as "newest" | "oldest").map((e) => e.id)).toEqual(ids);
  });
  it("shows at most 25", () => {
    const many = Array.from({ length: 40 }, (_, i) => entry(`e${i}`, i, "T"));
    const shown = teacherFeed(many, [], "all", "newest");
    expect(shown).toHaveLength(25);
    expect(shown[0].id).toBe("e39");
  });
});

describe("the administrator's query filters", () => {
  it.each([
    ["none", { teacherUid: "all", studentUid: "all", actionType: "all" }, []],
    ["teacher", { teacherUid: "t", studentUid: "all", actionType: "all" }, [["actorUid", "t"]]],
    ["student", { teacherUid: "all", studentUid: "s", actionType: "all" }, [["actorUid", "s"]]],
    ["teacher overrides student", { teacherUid: "t", studentUid: "s", actionType: "all" }, [["actorUid", "t"]]],
    [
      "action type alone",
      { teacherUid: "all", studentUid: "all", actionType: "RESOURCE_ADDED" },
      [["actionType", "RESOURCE_ADDED"]],
    ],
    [
      "student and action type",
      { teacherUid: "all", studentUid: "s", actionType: "RESOURCE_ADDED" },
      [
        ["actorUid", "s"],
        ["actionType", "RESOURCE_ADDED"],
      ],
    ],
    [
      "all three",
      { teacherUid: "t", studentUid: "s", actionType: "RESOURCE_ADDED" },
      [
        ["actorUid", "t"],
        ["actionType", "RESOURCE_ADDED"],
      ],
    ],
  ])("%s", (_case, filters, want) => {
    expect(adminQueryFilters(filters).map((f) => [f.field, f.value])).toEqual(want);
  });
});

describe("action types", () => {
  it("offers the 34 types in order", () => {
    expect(ADMIN_ACTION_TYPES).toEqual([
      "STUDENT_LINKED_TO_TEACHER",
      "TEACHER_UNLINKED_STUDENT",
      "STUDENT_ADDED_SONG",
      "STUDENT_UPDATED_SONG",
      "STUDENT_DELETED_SONG",
      "TEACHER_ADDED_SONG_FOR_STUDENT",
      "TEACHER_UPDATED_STUDENT_SONG",
      "TEACHER_DELETED_STUDENT_SONG",
      "STUDENT_ADDED_NOTE",
      "STUDENT_UPDATED_NOTE",
      "STUDENT_DELETED_NOTE",
      "TEACHER_ADDED_NOTE_FOR_STUDENT",
      "TEACHER_UPDATED_STUDENT_NOTE",
      "TEACHER_DELETED_STUDENT_NOTE",
      "RESOURCE_ADDED",
      "RESOURCE_UPDATED",
      "RESOURCE_DELETED",
      "RESOURCE_APPROVED",
      "RESOURCE_REJECTED",
      "RESOURCE_ARCHIVED",
      "RESOURCE_UNARCHIVED",
      "TEACHER_ASSIGNED_PACKAGE_TO_STUDENT",
      "TEACHER_REMOVED_PACKAGE_FROM_STUDENT",
      "TEACHER_UPDATED_STUDENT_PACKAGE_DETAILS",
      "TEACHER_ADDED_EXTRA_LESSONS",
      "LESSON_BOOKED_BY_TEACHER",
      "LESSON_REQUESTED_BY_STUDENT",
      "LESSON_REQUEST_APPROVED",
      "LESSON_REQUEST_DECLINED",
      "USER_PROFILE_UPDATED",
      "FEEDBACK_ITEM_SUBMITTED",
      "FEEDBACK_COMMENT_ADDED",
      "TEACHER_DELETED_AVAILABILITY_SLOT",
      "TEACHER_BULK_CANCELLED_BOOKINGS",
    ]);
  });
  it.each([
    ["STUDENT_ADDED_SONG", "student added song", "Student Added Song"],
    [
      "TEACHER_UPDATED_STUDENT_PACKAGE_DETAILS",
      "teacher updated student package details",
      "Teacher Updated Student Package Details",
    ],
    ["FEEDBACK_ITEM_SUBMITTED", "feedback item submitted", "Feedback Item Submitted"],
  ])("%s reads %s / %s", (type, words, title) => {
    expect(actionTypeWords(type)).toBe(words);
    expect(actionTypeTitle(type)).toBe(title);
  });
});

describe("the missing-index error", () => {
  const link = "http://127.0.0.1:8790/console/indexes?create_composite=%7B%22a%22%7D";
  it.each([
    [
      "with a link",
      { code: "failed-precondition", message: `The query requires an index. Visit ${link} to create it` },
      true,
      link,
    ],
    ["without a link", { code: "failed-precondition", message: "The query requires an index." }, true, null],
    ["another precondition", { code: "failed-precondition", message: "Document does not exist!" }, false, null],
    ["permission", { code: "permission-denied", message: "index" }, false, null],
    ["not an error", null, false, null],
  ])("%s", (_case, error, missing, found) => {
    expect(isMissingIndexError(error)).toBe(missing);
    expect(indexLinkOf(error)).toBe(found);
  });
});

describe("filter list names", () => {
  it.each([
    [{ uid: "abcdefgh", displayName: "Tess", email: "tess@x.org" }, "Tess (tess)"],
    [{ uid: "abcdefgh", displayName: "", email: "tess@x.org" }, "tess@x.org (tess)"],
    [{ uid: "abcdefgh" }, "abcdefgh (abcdef)"],
  ])("%j", (user, label) => {
    expect(userFilterLabel(user)).toBe(label);
  });
  it.each([
    ["uid123456", "Link Name", "Profile", "Link Name"],
    ["uid123456", "", "Profile", "Profile"],
    ["uid123456", null, null, "Student (uid123)"],
  ])("student %s", (uid, link, profile, name) => {
    expect(linkedStudentName(uid, link, profile)).toBe(name);
  });
});
