import { describe, expect, it } from "vitest";
import { formatActivityDescription, formatActivityTime, type ViewerRole } from "./format";
import { ActionTypes } from "./action_types";
import type { ActivityLogEntry } from "../types";

type Case = {
  name: string;
  entry: Partial<ActivityLogEntry> & { actionType: string };
  role?: ViewerRole;
  viewer?: string;
  want: string;
};

const teacher = "teacherUid0001";
const student = "studentUid0002";
const other = "otherUid000003";

// Entries are written by `teacher` or `student` and read by `other` unless a case says otherwise.
const cases: Case[] = [
  // Linking.
  {
    name: "linked, seen by the student",
    role: "student",
    viewer: student,
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_LINKED_TO_TEACHER",
      targetStudentUid: student,
      details: { teacherName: "Ms Lee", teacherId: "UVO-TCHR-ABC" },
    },
    want: "You linked with Teacher Ms Lee.",
  },
  {
    name: "linked, seen by the teacher, id only",
    role: "teacher",
    viewer: teacher,
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_LINKED_TO_TEACHER",
      targetStudentUid: student,
      details: { teacherId: "UVO-TCHR-ABC" },
    },
    want: "Sam (Student) linked with Teacher UVO-TCHR-ABC.",
  },
  {
    name: "linked, nothing known of the teacher",
    entry: { actorUid: student, actorName: "Sam", actionType: "STUDENT_LINKED_TO_TEACHER", details: {} },
    want: "Sam (Student) linked with Teacher N/A.",
  },
  {
    name: "unlinked, student name from details",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_UNLINKED_STUDENT",
      targetStudentUid: student,
      details: { studentName: "Sam", studentId: student },
    },
    want: "Ms Lee unlinked Sam from their studio.",
  },
  {
    name: "unlinked, student known only by uid",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_UNLINKED_STUDENT",
      targetStudentUid: student,
      details: {},
    },
    want: "Ms Lee unlinked student (studen) from their studio.",
  },
  {
    name: "unlinked, no target student",
    entry: { actorUid: teacher, actorName: "Ms Lee", actionType: "TEACHER_UNLINKED_STUDENT", details: {} },
    want: "Ms Lee unlinked a student from their studio.",
  },
  // Songs.
  {
    name: "student added song, seen by the actor",
    viewer: student,
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_ADDED_SONG",
      details: { songTitle: "Yesterday", artist: "The Beatles", status: "To Learn" },
    },
    want: 'You added song: "Yesterday".',
  },
  {
    name: "student updated song with score",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_UPDATED_SONG",
      details: { songTitle: "Yesterday", newStatus: "Mastered", score: 95 },
    },
    want: 'Sam updated song "Yesterday" (Status: Mastered, Score: 95).',
  },
  {
    name: "student updated song with score 0",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_UPDATED_SONG",
      details: { songTitle: "Yesterday", newStatus: "Learning", score: 0 },
    },
    want: 'Sam updated song "Yesterday" (Status: Learning, Score: 0).',
  },
  {
    name: "student moved song, no score",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_UPDATED_SONG",
      details: { songTitle: "Yesterday", oldStatus: "To Learn", newStatus: "Learning", moved: true },
    },
    want: 'Sam updated song "Yesterday" (Status: Learning, Score: N/A).',
  },
  {
    name: "student updated song with null score and no title",
    entry: { actorUid: student, actorName: "Sam", actionType: "STUDENT_UPDATED_SONG", details: { score: null } },
    want: 'Sam updated song "N/A" (Status: N/A, Score: N/A).',
  },
  {
    name: "student deleted song",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_DELETED_SONG",
      details: { songTitle: "Hey Jude", artist: "The Beatles" },
    },
    want: 'Sam deleted song: "Hey Jude".',
  },
  {
    name: "teacher added song for student",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_ADDED_SONG_FOR_STUDENT",
      targetStudentUid: student,
      details: { songTitle: "Hey Jude", studentName: "Sam", status: "To Learn" },
    },
    want: 'Ms Lee added song "Hey Jude" for Sam.',
  },
  {
    name: "teacher updated student song",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_UPDATED_STUDENT_SONG",
      targetStudentUid: student,
      details: { songTitle: "Hey Jude", studentName: "Sam", newStatus: "Priority" },
    },
    want: 'Ms Lee updated song "Hey Jude" for Sam (Status: Priority).',
  },
  {
    name: "teacher deleted student song",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_DELETED_STUDENT_SONG",
      targetStudentUid: student,
      details: { songTitle: "Hey Jude", studentName: "Sam" },
    },
    want: 'Ms Lee deleted song "Hey Jude" for Sam.',
  },
  // Notes.
  {
    name: "student added note",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_ADDED_NOTE",
      details: { noteTitle: "Scales", noteType: "general" },
    },
    want: 'Sam added note: "Scales" (Type: general).',
  },
  {
    name: "student updated note content",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_UPDATED_NOTE",
      details: { noteTitle: "Scales", noteType: "homework" },
    },
    want: 'Sam updated note: "Scales" (Type: homework, Action: content update).',
  },
  {
    name: "student archived note",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_UPDATED_NOTE",
      details: { noteTitle: "Scales", noteType: "lesson", action: "archived" },
    },
    want: 'Sam updated note: "Scales" (Type: lesson, Action: archived).',
  },
  {
    name: "student deleted note",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "STUDENT_DELETED_NOTE",
      details: { noteTitle: "Scales", noteType: "general" },
    },
    want: 'Sam deleted note: "Scales" (Type: general).',
  },
  {
    name: "teacher added note for student",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_ADDED_NOTE_FOR_STUDENT",
      targetStudentUid: student,
      details: { noteTitle: "Recap", noteType: "lesson", studentName: "Sam" },
    },
    want: 'Ms Lee added note "Recap" for Sam (Type: lesson).',
  },
  {
    name: "teacher restored student note",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_UPDATED_STUDENT_NOTE",
      targetStudentUid: student,
      details: { noteTitle: "Recap", noteType: "lesson", action: "unarchived", studentName: "Sam" },
    },
    want: 'Ms Lee updated note "Recap" for Sam (Type: lesson, Action: unarchived).',
  },
  {
    name: "teacher edited student note",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_UPDATED_STUDENT_NOTE",
      targetStudentUid: student,
      details: { noteTitle: "Recap", noteType: "general", studentName: "Sam" },
    },
    want: 'Ms Lee updated note "Recap" for Sam (Type: general, Action: content update).',
  },
  {
    name: "teacher deleted student note",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_DELETED_STUDENT_NOTE",
      targetStudentUid: student,
      details: { noteTitle: "Recap", noteType: "lesson", studentName: "Sam" },
    },
    want: 'Ms Lee deleted note "Recap" for Sam.',
  },
  // Resources.
  {
    name: "resource added approved",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "RESOURCE_ADDED",
      targetResourceId: "res1",
      details: { resourceTitle: "Circle of fifths", status: "approved", isPrivate: false },
    },
    want: 'Ms Lee added and approved resource: "Circle of fifths".',
  },
  {
    name: "resource suggested",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "RESOURCE_ADDED",
      targetResourceId: "res1",
      details: { resourceTitle: "Circle of fifths", status: "pending", isPrivate: false },
    },
    want: 'Sam suggested resource: "Circle of fifths".',
  },
  {
    name: "resource updated",
    entry: { actorUid: student, actorName: "Sam", actionType: "RESOURCE_UPDATED", details: { resourceTitle: "Tabs" } },
    want: 'Sam updated resource: "Tabs".',
  },
  {
    name: "resource deleted",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "RESOURCE_DELETED",
      details: { resourceTitle: "Tabs" },
    },
    want: 'Ms Lee deleted resource: "Tabs".',
  },
  {
    name: "resource approved",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "RESOURCE_APPROVED",
      details: { resourceTitle: "Tabs" },
    },
    want: 'Ms Lee approved resource: "Tabs".',
  },
  {
    name: "resource rejected",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "RESOURCE_REJECTED",
      details: { resourceTitle: "Tabs" },
    },
    want: 'Ms Lee rejected resource: "Tabs".',
  },
  {
    name: "resource archived",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "RESOURCE_ARCHIVED",
      details: { resourceTitle: "Tabs" },
    },
    want: 'Ms Lee archived resource: "Tabs".',
  },
  {
    name: "resource unarchived without title",
    entry: { actorUid: teacher, actorName: "Ms Lee", actionType: "RESOURCE_UNARCHIVED", details: {} },
    want: 'Ms Lee unarchived resource: "N/A".',
  },
  // Packages and credits.
  {
    name: "package assigned",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_ASSIGNED_PACKAGE_TO_STUDENT",
      targetStudentUid: student,
      details: { packageName: "Monthly 4", studentName: "Sam" },
    },
    want: 'Ms Lee assigned package "Monthly 4" to Sam.',
  },
  {
    name: "package removed",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_REMOVED_PACKAGE_FROM_STUDENT",
      targetStudentUid: student,
      details: { packageName: "Monthly 4", studentName: "Sam" },
    },
    want: 'Ms Lee removed package "Monthly 4" from Sam.',
  },
  {
    name: "package details with summary",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_UPDATED_STUDENT_PACKAGE_DETAILS",
      targetStudentUid: student,
      details: { updateSummary: "Cost changed" },
    },
    want: "Ms Lee updated package details for student (studen). Details: Cost changed.",
  },
  {
    name: "package details without summary",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_UPDATED_STUDENT_PACKAGE_DETAILS",
      details: {},
    },
    want: "Ms Lee updated package details for a student. Details: General update.",
  },
  {
    name: "extra lessons",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_ADDED_EXTRA_LESSONS",
      targetStudentUid: student,
      details: { count: 3, studentName: "Sam" },
    },
    want: "Ms Lee added 3 extra lesson credit(s) to Sam.",
  },
  {
    name: "extra lessons without count",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_ADDED_EXTRA_LESSONS",
      targetStudentUid: student,
      details: { studentName: "Sam" },
    },
    want: "Ms Lee added N/A extra lesson credit(s) to Sam.",
  },
  // Lessons.
  {
    name: "lesson booked by teacher",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "LESSON_BOOKED_BY_TEACHER",
      targetStudentUid: student,
      details: { studentName: "Sam", lessonDate: "2026-03-04", lessonTime: "15:30", notes: "" },
    },
    want: "Ms Lee booked a lesson for Sam on 2026-03-04 at 15:30. 1 credit possibly used.",
  },
  {
    name: "lesson logged by hand, seen by its teacher",
    role: "teacher",
    viewer: teacher,
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "LESSON_BOOKED_BY_TEACHER",
      targetStudentUid: student,
      details: { studentName: "Sam", method: "manual_log" },
    },
    want: "You booked a lesson for Sam on N/A at N/A.",
  },
  {
    name: "lesson requested, credit taken",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "LESSON_REQUESTED_BY_STUDENT",
      targetTeacherUid: teacher,
      details: { teacherName: "Ms Lee", lessonDate: "2026-03-04", lessonTime: "15:30", creditRefunded: false },
    },
    want: "Sam requested a lesson with Ms Lee on 2026-03-04 at 15:30. 1 credit deducted.",
  },
  {
    name: "lesson requested, no teacher name, no credit remark",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "LESSON_REQUESTED_BY_STUDENT",
      details: { lessonDate: "2026-03-04", lessonTime: "15:30" },
    },
    want: "Sam requested a lesson with their teacher on 2026-03-04 at 15:30.",
  },
  {
    name: "lesson request approved",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "LESSON_REQUEST_APPROVED",
      targetStudentUid: student,
      details: { studentName: "Sam", lessonDate: "2026-03-04", lessonTime: "15:30" },
    },
    want: "Ms Lee approved lesson request for Sam on 2026-03-04.",
  },
  {
    name: "lesson request declined from booking",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "LESSON_REQUEST_DECLINED",
      targetStudentUid: student,
      details: {
        studentName: "Sam",
        lessonDate: "2026-03-04",
        lessonTime: "15:30",
        reason: "Away",
        creditRefunded: false,
      },
    },
    want: "Ms Lee declined lesson request for Sam on 2026-03-04. Reason: Away.",
  },
  {
    name: "lesson request declined from dashboard, empty reason, refunded",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "LESSON_REQUEST_DECLINED",
      targetStudentUid: student,
      details: { studentName: "Sam", reason: "", creditRefunded: true },
    },
    want: "Ms Lee declined lesson request for Sam on N/A. Reason: N/A. Credit refunded.",
  },
  // Profiles.
  {
    name: "own profile update",
    viewer: teacher,
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "USER_PROFILE_UPDATED",
      targetStudentUid: student,
      details: { updatedFields: ["Display Name", "Goals"] },
    },
    want: "Sam updated their profile. Fields: Display Name, Goals.",
  },
  {
    name: "teacher's update of a student, seen by that teacher",
    role: "teacher",
    viewer: teacher,
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "USER_PROFILE_UPDATED",
      targetStudentUid: student,
      targetTeacherUid: teacher,
      details: { studentName: "Sam", updatedFields: ["Birthday"] },
    },
    want: "You updated Sam's profile. Fields: Birthday.",
  },
  {
    name: "teacher's update of a student, seen by the student",
    role: "student",
    viewer: student,
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "USER_PROFILE_UPDATED",
      targetStudentUid: student,
      targetTeacherUid: teacher,
      details: { studentName: "Sam", updatedFields: [] },
    },
    want: "Ms Lee updated profile for Sam. Fields: N/A.",
  },
  {
    name: "teacher's update seen by the admin who is the actor",
    role: "admin",
    viewer: teacher,
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "USER_PROFILE_UPDATED",
      targetStudentUid: student,
      details: { studentName: "Sam", updatedFields: ["Goals"] },
    },
    want: "You updated profile for Sam. Fields: Goals.",
  },
  // Feedback.
  {
    name: "feedback submitted",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "FEEDBACK_ITEM_SUBMITTED",
      targetFeedbackId: "fb1",
      details: { feedbackTitle: "Dark mode", category: "Feature Request" },
    },
    want: 'Sam submitted feedback: "Dark mode" (Category: Feature Request).',
  },
  {
    name: "feedback comment",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "FEEDBACK_COMMENT_ADDED",
      targetFeedbackId: "fb1",
      details: { feedbackTitle: "Dark mode", commentContentSnippet: "+1" },
    },
    want: 'Sam commented on feedback: "Dark mode".',
  },
  // Availability.
  {
    name: "slot deleted",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "TEACHER_DELETED_AVAILABILITY_SLOT",
      targetTeacherUid: teacher,
      details: { slotDate: "2026-03-04", slotTime: "09:00" },
    },
    want: "Ms Lee deleted an available slot for 2026-03-04 at 09:00.",
  },
  {
    name: "bulk cancellation with refunds",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "TEACHER_BULK_CANCELLED_BOOKINGS",
      targetStudentUid: student,
      details: { studentName: "Sam", cancelledCount: 4, creditsRefunded: 3 },
    },
    want: "Sam bulk cancelled 4 future bookings for Sam. 3 credit(s) refunded.",
  },
  {
    name: "bulk cancellation without count or refunds",
    entry: {
      actorUid: student,
      actorName: "Sam",
      actionType: "TEACHER_BULK_CANCELLED_BOOKINGS",
      targetStudentUid: student,
      details: { studentName: "Sam", creditsRefunded: 0 },
    },
    want: "Sam bulk cancelled 0 future bookings for Sam.",
  },
  // Actor labels.
  {
    name: "entry stored without a name",
    entry: {
      actorUid: student,
      actorName: "Unknown User",
      actionType: "STUDENT_DELETED_SONG",
      details: { songTitle: "A" },
    },
    want: 'Unknown User deleted song: "A".',
  },
  {
    name: "empty actor name reads User",
    entry: { actorUid: student, actorName: "", actionType: "STUDENT_DELETED_SONG", details: { songTitle: "A" } },
    want: 'User deleted song: "A".',
  },
  {
    name: "the actor reads You whatever the stored name",
    viewer: student,
    entry: {
      actorUid: student,
      actorName: "Somebody Else",
      actionType: "RESOURCE_UPDATED",
      details: { resourceTitle: "B" },
    },
    want: 'You updated resource: "B".',
  },
  // Anything else.
  {
    name: "unknown kind without targets",
    entry: { actorUid: student, actorName: "Sam", actionType: "STUDENT_TUNED_GUITAR", details: {} },
    want: "Sam performed action: student tuned guitar. Details: {}",
  },
  {
    name: "unknown kind without details map",
    entry: { actorUid: student, actorName: "Sam", actionType: "PING" },
    want: "Sam performed action: ping. Details: {}",
  },
  {
    name: "unknown kind with every target",
    entry: {
      actorUid: teacher,
      actorName: "Ms Lee",
      actionType: "SOMETHING_NEW",
      targetStudentUid: student,
      targetTeacherUid: teacher,
      targetResourceId: "resource123",
      targetFeedbackId: "feedback9",
      details: { studentName: "Sam", feedbackTitle: "Bug", level: 2 },
    },
    want: 'Ms Lee performed action: something new. Target(s): Student: Sam. Teacher: teache. Resource: resour. Feedback: Bug. Details: {"studentName":"Sam","feedbackTitle":"Bug","level":2}',
  },
];

describe("formatActivityDescription", () => {
  it.each(cases)("$name", ({ entry, role, viewer, want }) => {
    const full = { details: {}, actorName: "", ...entry } as ActivityLogEntry;
    expect(formatActivityDescription(full, role ?? "admin", viewer ?? other)).toBe(want);
  });

  it("has a case for every known action type", () => {
    const covered = new Set(cases.map((c) => c.entry.actionType));
    const missing = Object.values(ActionTypes).filter((t) => !covered.has(t));
    expect(missing).toEqual([]);
  });
});

describe("formatActivityTime", () => {
  const now = new Date("2026-05-10T12:00:00Z");
  const ago = (ms: number) => ({
    seconds: 0,
    nanoseconds: 0,
    toMillis: () => now.getTime() - ms,
    toDate: () => new Date(now.getTime() - ms),
  });
  it.each([
    { name: "seconds", ts: ago(20_000), want: "less than a minute ago" },
    { name: "minutes", ts: ago(5 * 60_000), want: "5 minutes ago" },
    { name: "hours", ts: ago(2 * 3_600_000), want: "about 2 hours ago" },
    { name: "days", ts: ago(3 * 86_400_000), want: "3 days ago" },
    { name: "a month", ts: ago(32 * 86_400_000), want: "about 1 month ago" },
    { name: "missing", ts: null, want: "N/A" },
    { name: "not yet stamped", ts: undefined, want: "N/A" },
  ])("$name", ({ ts, want }) => {
    expect(formatActivityTime(ts, now)).toBe(want);
  });
});
