// The credit-history entries that booking writes on a student's profile (`lessonCreditHistory`).
import { format } from "date-fns";
import { Timestamp } from "@/backend/sdk/firestore";
import type { CreditEntry } from "@/data/types";
import { creditEntry } from "./credit_history";

const longDay = (day: Date) => format(day, "MMM d, yyyy");

/** A student's request, week `week` (from 0): one credit taken. */
export function requestEntry(
  nowMs: number,
  week: number,
  teacherName: string,
  day: Date,
  startTime: string,
  studentName: string,
): CreditEntry {
  return creditEntry(
    Timestamp.fromMillis(nowMs),
    `Lesson requested with ${teacherName || "teacher"} on ${longDay(day)} at ${startTime}`,
    -1,
    studentName,
    `-${week}`,
  );
}

/** A request the teacher declined: the credit back. */
export function declineRefundEntry(nowMs: number, day: Date, startTime: string, teacherName: string): CreditEntry {
  return creditEntry(
    Timestamp.fromMillis(nowMs),
    `Lesson request for ${longDay(day)} at ${startTime} declined by teacher. Credit refunded.`,
    1,
    teacherName || "System",
    "-refund",
  );
}

/** A lesson the teacher booked for the student: one credit taken. */
export function teacherBookingEntry(nowMs: number, teacherName: string, day: Date, startTime: string): CreditEntry {
  return creditEntry(
    Timestamp.fromMillis(nowMs),
    `Lesson booked by Teacher (${teacherName || "Teacher"}) on ${longDay(day)} at ${startTime}`,
    -1,
    teacherName || "Teacher",
  );
}

/** The refunds of a bulk cancellation, one entry per credit. */
export function bulkRefundEntries(nowMs: number, count: number, teacherName: string): CreditEntry[] {
  return Array.from({ length: count }, (_, i) =>
    creditEntry(
      Timestamp.fromMillis(nowMs),
      "Credit refunded due to bulk cancellation of future lessons by teacher.",
      1,
      teacherName || "Teacher",
      `-refund-bulk-${i}`,
    ),
  );
}
