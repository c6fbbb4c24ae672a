// Turns an activity entry into the one English sentence the Dashboard and both activity screens show.

import { formatDistance } from "date-fns";
import type { ActivityDetails, ActivityLogEntry, TimestampValue } from "../types";

export type ViewerRole = "student" | "teacher" | "admin";

type Entry = Pick<ActivityLogEntry, "actorUid" | "actionType"> &
  Partial<Omit<ActivityLogEntry, "actorUid" | "actionType">>;

const NA = "N/A";

function present(v: unknown): boolean {
  return v !== undefined && v !== null && v !== "";
}

/** A text detail, "N/A" when missing. */
function text(v: unknown, fallback: string = NA): string {
  return present(v) ? String(v) : fallback;
}

function quoted(v: unknown): string {
  return `"${text(v)}"`;
}

function short(uid: string): string {
  return uid.slice(0, 6);
}

function fieldList(v: unknown): string {
  if (Array.isArray(v) && v.length > 0) return v.map(String).join(", ");
  return NA;
}

/** The sentence for `entry` as seen by a viewer with role `viewerRole` and uid `viewerUid`. */
export function formatActivityDescription(entry: Entry, viewerRole: ViewerRole, viewerUid: string): string {
  const d: ActivityDetails = entry.details ?? {};
  const A = entry.actorUid === viewerUid ? "You" : present(entry.actorName) ? String(entry.actorName) : "User";
  const S = !present(entry.targetStudentUid)
    ? "a student"
    : present(d.studentName)
      ? String(d.studentName)
      : `student (${short(String(entry.targetStudentUid))})`;

  switch (entry.actionType) {
    case "STUDENT_LINKED_TO_TEACHER": {
      const teacher = present(d.teacherName) ? String(d.teacherName) : text(d.teacherId);
      if (viewerRole === "student" && entry.targetStudentUid === viewerUid)
        return `You linked with Teacher ${teacher}.`;
      return `${A} (Student) linked with Teacher ${teacher}.`;
    }
    case "TEACHER_UNLINKED_STUDENT":
      return `${A} unlinked ${S} from their studio.`;
    case "STUDENT_ADDED_SONG":
      return `${A} added song: ${quoted(d.songTitle)}.`;
    case "STUDENT_UPDATED_SONG":
      return `${A} updated song ${quoted(d.songTitle)} (Status: ${text(d.newStatus)}, Score: ${text(d.score)}).`;
    case "STUDENT_DELETED_SONG":
      return `${A} deleted song: ${quoted(d.songTitle)}.`;
    case "TEACHER_ADDED_SONG_FOR_STUDENT":
      return `${A} added song ${quoted(d.songTitle)} for ${S}.`;
    case "TEACHER_UPDATED_STUDENT_SONG":
      return `${A} updated song ${quoted(d.songTitle)} for ${S} (Status: ${text(d.newStatus)}).`;
    case "TEACHER_DELETED_STUDENT_SONG":
      return `${A} deleted song ${quoted(d.songTitle)} for ${S}.`;
    case "STUDENT_ADDED_NOTE":
      return `${A} added note: ${quoted(d.noteTitle)} (Type: ${text(d.noteType)}).`;
    case "STUDENT_UPDATED_NOTE":
      return `${A} updated note: ${quoted(d.noteTitle)} (Type: ${text(d.noteType)}, Action: ${text(d.action, "content update")}).`;
    case "STUDENT_DELETED_NOTE":
      return `${A} deleted note: ${quoted(d.noteTitle)} (Type: ${text(d.noteType)}).`;
    case "TEACHER_ADDED_NOTE_FOR_STUDENT":
      return `${A} added note ${quoted(d.noteTitle)} for ${S} (Type: ${text(d.noteType)}).`;
    case "TEACHER_UPDATED_STUDENT_NOTE":
      return `${A} updated note ${quoted(d.noteTitle)} for ${S} (Type: ${text(d.noteType)}, Action: ${text(d.action, "content update")}).`;
    case "TEACHER_DELETED_STUDENT_NOTE":
      return `${A} deleted note ${quoted(d.noteTitle)} for ${S}.`;
    case "RESOURCE_ADDED":
      return `${A} ${d.status === "approved" ? "added and approved" : "suggested"} resource: ${quoted(d.resourceTitle)}.`;
    case "RESOURCE_UPDATED":
      return `${A} updated resource: ${quoted(d.resourceTitle)}.`;
    case "RESOURCE_DELETED":
      return `${A} deleted resource: ${quoted(d.resourceTitle)}.`;
    case "RESOURCE_APPROVED":
      return `${A} approved resource: ${quoted(d.resourceTitle)}.`;
    case "RESOURCE_REJECTED":
      return `${A} rejected resource: ${quoted(d.resourceTitle)}.`;
    case "RESOURCE_ARCHIVED":
      return `${A} archived resource: ${quoted(d.resourceTitle)}.`;
    case "RESOURCE_UNARCHIVED":
      return `${A} unarchived resource: ${quoted(d.resourceTitle)}.`;
    case "TEACHER_ASSIGNED_PACKAGE_TO_STUDENT":
      return `${A} assigned package ${quoted(d.packageName)} to ${S}.`;
    case "TEACHER_REMOVED_PACKAGE_FROM_STUDENT":
      return `${A} removed package ${quoted(d.packageName)} from ${S}.`;
    case "TEACHER_UPDATED_STUDENT_PACKAGE_DETAILS":
      return `${A} updated package details for ${S}. Details: ${text(d.updateSummary, "General update")}.`;
    case "TEACHER_ADDED_EXTRA_LESSONS":
      return `${A} added ${text(d.count)} extra lesson credit(s) to ${S}.`;
    case "LESSON_BOOKED_BY_TEACHER":
      return sentence(
        `${A} booked a lesson for ${S} on ${text(d.lessonDate)} at ${text(d.lessonTime)}.`,
        d.method !== "manual_log" ? "1 credit possibly used." : "",
      );
    case "LESSON_REQUESTED_BY_STUDENT":
      return sentence(
        `${A} requested a lesson with ${text(d.teacherName, "their teacher")} on ${text(d.lessonDate)} at ${text(d.lessonTime)}.`,
        d.creditRefunded === false ? "1 credit deducted." : "",
      );
    case "LESSON_REQUEST_APPROVED":
      return `${A} approved lesson request for ${S} on ${text(d.lessonDate)}.`;
    case "LESSON_REQUEST_DECLINED":
      return sentence(
        `${A} declined lesson request for ${S} on ${text(d.lessonDate)}. Reason: ${text(d.reason)}.`,
        d.creditRefunded === true ? "Credit refunded." : "",
      );
    case "USER_PROFILE_UPDATED": {
      const fields = fieldList(d.updatedFields);
      if (present(entry.targetStudentUid) && entry.actorUid === entry.targetStudentUid) {
        return `${A} updated their profile. Fields: ${fields}.`;
      }
      if (viewerRole === "teacher" && entry.actorUid === viewerUid && present(entry.targetStudentUid)) {
        return `You updated ${S}'s profile. Fields: ${fields}.`;
      }
      return `${A} updated profile for ${S}. Fields: ${fields}.`;
    }
    case "FEEDBACK_ITEM_SUBMITTED":
      return `${A} submitted feedback: ${quoted(d.feedbackTitle)} (Category: ${text(d.category)}).`;
    case "FEEDBACK_COMMENT_ADDED":
      return `${A} commented on feedback: ${quoted(d.feedbackTitle)}.`;
    case "TEACHER_DELETED_AVAILABILITY_SLOT":
      return `${A} deleted an available slot for ${text(d.slotDate)} at ${text(d.slotTime)}.`;
    case "TEACHER_BULK_CANCELLED_BOOKINGS": {
      const refunded = d.creditsRefunded;
      return sentence(
        `${A} bulk cancelled ${text(d.cancelledCount, "0")} future bookings for ${S}.`,
        typeof refunded === "number" && refunded !== 0 ? `${refunded} credit(s) refunded.` : "",
      );
    }
    default:
      return genericSentence(entry, A, d);
  }
}

/** Two sentences joined by one blank; without a second one the first stands alone (no trailing blank). */
function sentence(first: string, second: string): string {
  return second ? `${first} ${second}` : first;
}

function genericSentence(entry: Entry, A: string, d: ActivityDetails): string {
  const kind = entry.actionType.toLowerCase().replace(/_/g, " ");
  const targets: string[] = [];
  const add = (label: string, uid: unknown, name: unknown) => {
    if (!present(uid)) return;
    targets.push(` ${label}: ${present(name) ? String(name) : short(String(uid))}.`);
  };
  add("Student", entry.targetStudentUid, d.studentName);
  add("Teacher", entry.targetTeacherUid, d.teacherName);
  add("Resource", entry.targetResourceId, d.resourceTitle);
  add("Feedback", entry.targetFeedbackId, d.feedbackTitle);
  const targetText = targets.length ? ` Target(s):${targets.join("")}` : "";
  return `${A} performed action: ${kind}.${targetText} Details: ${JSON.stringify(d)}`;
}

/** How long ago `timestamp` was, in words with the suffix "ago"; "N/A" without a timestamp. */
export function formatActivityTime(
  timestamp: TimestampValue | Date | null | undefined,
  now: Date = new Date(),
): string {
  if (!timestamp) return NA;
  const date = timestamp instanceof Date ? timestamp : timestamp.toDate();
  if (Number.isNaN(date.getTime())) return NA;
  return formatDistance(date, now, { addSuffix: true });
}
