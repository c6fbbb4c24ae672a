// The credit-history entries booking writes on a student's profile (`lessonCreditHistory`).
import { format } from "date-fns";
import { Timestamp } from "@/backend/sdk/firestore";

export interface CreditHistoryEntry {
  id: string;
  date: Timestamp;
  description: string;
  amountChange: number;
  actorName: string;
}

const longDay = (day: Date) => format(day, "MMM d, yyyy");

/** A student's request, week `week` (from 0): one credit taken. */
export function requestEntry(nowMs: number, week: number, teacherName: string, day: Date, startTime: string, studentName: string): CreditHistoryEntry {
  return {
    id: `${nowMs}-${week}`,
    date: Timestamp.fromMillis(nowMs),
    description: `Lesson requested with ${teacherName || "teacher"} on ${longDay(day)} at ${startTime}`,
    amountChange: -1,
    actorName: studentName,
  };
}

/** A request the teacher declined: the credit back. */
export function declineRefundEntry(nowMs: number, day: Date, startTime: string, teacherName: string): CreditHistoryEntry {
  return {
    id: `${nowMs}-refund`,
    date: Timestamp.fromMillis(nowMs),
    description: `Lesson request for ${longDay(day)} at ${startTime} declined by teacher. Credit refunded.`,
    amountChange: 1,
    actorName: teacherName || "System",
  };
}

/** A lesson the teacher booked for the student: one credit taken. */
export function teacherBookingEntry(nowMs: number, teacherName: string, day: Date, startTime: string): CreditHistoryEntry {
  return {
    id: `${nowMs}`,
    date: Timestamp.fromMillis(nowMs),
    description: `Lesson booked by Teacher (${teacherName || "Teacher"}) on ${longDay(day)} at ${startTime}`,
    amountChange: -1,
    actorName: teacherName || "Teacher",
  };
}

/** The refunds of a bulk cancellation, one entry per credit. */
export function bulkRefundEntries(nowMs: number, count: number, teacherName: string): CreditHistoryEntry[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `${nowMs}-refund-bulk-${i}`,
    date: Timestamp.fromMillis(nowMs),
    description: "Credit refunded due to bulk cancellation of future lessons by teacher.",
    amountChange: 1,
    actorName: teacherName || "Teacher",
  }));
}
