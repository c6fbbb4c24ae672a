// A slot as the lesson screens hold it: the stored fields with the day as a Date.
import type { BookingStatus } from "../types";

export interface Slot {
  id: string;
  teacherUid: string;
  /** Local midnight of the slot's day. */
  day: Date;
  startTime: string;
  endTime: string;
  isBooked: boolean;
  bookingStatus: BookingStatus;
  bookedByStudentUid: string | null;
  studentBookingNotes: string | null;
  cancellationRequestByStudentNote: string | null;
  studentRequestedCancellationAt: Date | null;
  cancellationByTeacherNote: string | null;
}

/** A slot with its booking student's name (empty when the look-up failed). */
export interface NamedSlot extends Slot {
  bookedByStudentName: string;
}

function toDate(v: unknown): Date | null {
  if (v && typeof (v as { toDate?: unknown }).toDate === "function") return (v as { toDate(): Date }).toDate();
  if (v instanceof Date) return v;
  return null;
}

const text = (v: unknown): string | null => (typeof v === "string" ? v : null);

export function slotFromDoc(id: string, data: Record<string, unknown>): Slot {
  return {
    id,
    teacherUid: text(data.teacherUid) ?? "",
    day: toDate(data.date) ?? new Date(0),
    startTime: text(data.startTime) ?? "",
    endTime: text(data.endTime) ?? "",
    isBooked: data.isBooked === true,
    bookingStatus: (text(data.bookingStatus) ?? "available") as BookingStatus,
    bookedByStudentUid: text(data.bookedByStudentUid),
    studentBookingNotes: text(data.studentBookingNotes),
    cancellationRequestByStudentNote: text(data.cancellationRequestByStudentNote),
    studentRequestedCancellationAt: toDate(data.studentRequestedCancellationAt),
    cancellationByTeacherNote: text(data.cancellationByTeacherNote),
  };
}

/** Free: not booked and "available". */
export function isFree(s: Pick<Slot, "isBooked" | "bookingStatus">): boolean {
  return !s.isBooked && s.bookingStatus === "available";
}
