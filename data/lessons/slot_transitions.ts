// The lesson slot's status machine: which event may move a slot from which status to which, and the
// transactional operations that make those moves. Each operation re-reads the slot inside one transaction and
// writes only when the slot is still in a status the event may leave; otherwise it writes nothing and says why.

import { format } from "date-fns";
import {
  arrayUnion,
  collection,
  doc,
  getDocs,
  increment,
  query,
  runTransaction,
  serverTimestamp,
  Timestamp,
  where,
  type DocumentReference,
  type Transaction,
} from "@/backend/sdk/firestore";
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { db } from "@/data/backend/db";
import { featureEnabled, paths } from "@/data/defaults";
import type { AvailabilitySlot, BookingStatus, CreditEntry, UserProfile, WithId } from "@/data/types";
import { bulkRefundEntries, requestEntry, teacherBookingEntry } from "@/data/credits/booking_entries";
import { startsAfter } from "./slot_time";

export type SlotEvent =
  | "request"
  | "bookForStudent"
  | "approve"
  | "decline"
  | "requestCancellation"
  | "confirmCancellation"
  | "rejectCancellation"
  | "cancelByTeacher"
  | "bulkCancel";

export interface SlotTransition {
  from: readonly BookingStatus[];
  to: BookingStatus;
  by: "student" | "teacher";
}

/** Every allowed move. A status that no event leaves is final. */
export const SLOT_TRANSITIONS: Readonly<Record<SlotEvent, SlotTransition>> = {
  request: { from: ["available"], to: "pending_teacher_approval", by: "student" },
  bookForStudent: { from: ["available"], to: "confirmed", by: "teacher" },
  approve: { from: ["pending_teacher_approval"], to: "confirmed", by: "teacher" },
  decline: { from: ["pending_teacher_approval"], to: "request_declined", by: "teacher" },
  requestCancellation: { from: ["confirmed"], to: "pending_student_cancellation", by: "student" },
  confirmCancellation: { from: ["pending_student_cancellation"], to: "cancelled_by_student", by: "teacher" },
  rejectCancellation: { from: ["pending_student_cancellation"], to: "confirmed", by: "teacher" },
  cancelByTeacher: { from: ["confirmed"], to: "cancelled_by_teacher", by: "teacher" },
  bulkCancel: {
    from: ["confirmed", "pending_teacher_approval", "pending_student_cancellation"],
    to: "cancelled_by_teacher",
    by: "teacher",
  },
};

/** The status `event` moves a slot in status `from` to, or null when the event may not leave that status. */
export function nextStatus(from: BookingStatus | undefined | null, event: SlotEvent): BookingStatus | null {
  const t = SLOT_TRANSITIONS[event];
  return from && t.from.includes(from) ? t.to : null;
}

/** Whether no event leaves `status`. */
export function isFinalStatus(status: BookingStatus): boolean {
  return !Object.values(SLOT_TRANSITIONS).some((t) => t.from.includes(status));
}

/** Names one slot: `teacherAvailability/{teacherUid}/slots/{slotId}`. */
export interface SlotKey {
  teacherUid: string;
  slotId: string;
}

/** Why an operation wrote nothing. */
export type RefusalReason =
  | "missing" // the slot no longer exists
  | "wrong_status" // the slot is no longer in a status the event may leave
  | "not_own_booking" // the slot is not booked by the acting student
  | "already_started"; // the lesson has begun, so it can no longer be cancelled by the student

export type TransitionResult<Extra = object> =
  ({ ok: true; slot: WithId<AvailabilitySlot> } & Extra) | { ok: false; reason: RefusalReason; status?: BookingStatus };

/** The user acting, as the activity entry names them. */
export interface SlotActor {
  uid: string;
  name: string | null | undefined;
}

const slotRef = (key: SlotKey) =>
  doc(db, paths.slots(key.teacherUid), key.slotId) as DocumentReference<AvailabilitySlot>;

function lessonDetails(slot: AvailabilitySlot) {
  const day = slot.date?.toDate();
  return { lessonDate: day ? format(day, "yyyy-MM-dd") : "", lessonTime: slot.startTime ?? "" };
}

type Read = { ok: true; slot: WithId<AvailabilitySlot> } | { ok: false; reason: RefusalReason; status?: BookingStatus };

/** Reads the slot inside `tx` and checks that `event` may leave its current status. */
async function readFor(tx: Transaction, key: SlotKey, event: SlotEvent): Promise<Read> {
  const snap = await tx.get(slotRef(key));
  if (!snap.exists()) return { ok: false, reason: "missing" };
  const slot = { ...(snap.data() as AvailabilitySlot), id: key.slotId };
  if (nextStatus(slot.bookingStatus, event) === null)
    return { ok: false, reason: "wrong_status", status: slot.bookingStatus };
  return { ok: true, slot };
}

export interface ApproveOptions {
  teacher: SlotActor;
  /** The booking student's name for the activity entry. */
  studentName: string;
}

/** Approves a request: "pending_teacher_approval" → "confirmed". Logs the approval once committed. */
export async function approveBookingRequest(key: SlotKey, options: ApproveOptions): Promise<TransitionResult> {
  const result = await runTransaction(db, async (tx): Promise<TransitionResult> => {
    const read = await readFor(tx, key, "approve");
    if (!read.ok) return read;
    tx.update(slotRef(key), { bookingStatus: SLOT_TRANSITIONS.approve.to, updatedAt: serverTimestamp() });
    return read;
  });
  if (result.ok) {
    void logActivity(
      options.teacher.uid,
      options.teacher.name,
      ActionTypes.LESSON_REQUEST_APPROVED,
      { studentName: options.studentName, ...lessonDetails(result.slot) },
      result.slot.bookedByStudentUid,
      key.teacherUid,
    );
  }
  return result;
}

export const DEFAULT_DECLINE_NOTE = "Declined by teacher.";
export const DEFAULT_REFUND_DESCRIPTION = "Credit refund: request declined";

export interface DeclineOptions {
  teacher: SlotActor;
  studentName: string;
  /** The reason as typed; stored as the slot's teacher note, or the default note when blank. */
  reason: string;
  /** The credit-history line of the refund. */
  refundDescription?: string;
  /** The client clock (tests pin it). */
  now?: Date;
}

/**
 * Declines a request: "pending_teacher_approval" → "request_declined", and in the same transaction gives the
 * booking student one credit back when their profile exists and their packages flag is on. A student whose
 * profile no longer exists gets no refund, and the decline still succeeds. Logs the decline once committed.
 */
export async function declineBookingRequest(
  key: SlotKey,
  options: DeclineOptions,
): Promise<TransitionResult<{ creditRefunded: boolean }>> {
  const now = options.now ?? new Date();
  const result = await runTransaction(db, async (tx): Promise<TransitionResult<{ creditRefunded: boolean }>> => {
    const read = await readFor(tx, key, "decline");
    if (!read.ok) return read;
    const studentUid = read.slot.bookedByStudentUid;
    let creditRefunded = false;
    let profileRef: DocumentReference<UserProfile> | null = null;
    if (studentUid) {
      profileRef = doc(db, paths.user(studentUid)) as DocumentReference<UserProfile>;
      const profile = await tx.get(profileRef);
      creditRefunded = profile.exists() && featureEnabled(profile.data()?.preferences, "packagesEnabled");
    }
    tx.update(slotRef(key), {
      bookingStatus: SLOT_TRANSITIONS.decline.to,
      cancellationByTeacherNote: options.reason.trim() ? options.reason : DEFAULT_DECLINE_NOTE,
      updatedAt: serverTimestamp(),
    });
    if (creditRefunded && profileRef) {
      const entry: CreditEntry = {
        id: `${now.getTime()}-refund`,
        date: Timestamp.fromDate(now),
        description: options.refundDescription ?? DEFAULT_REFUND_DESCRIPTION,
        amountChange: 1,
        actorName: options.teacher.name || "System",
      };
      tx.update(profileRef, { lessonsRemaining: increment(1), lessonCreditHistory: arrayUnion(entry) });
    }
    return { ...read, creditRefunded };
  });
  if (result.ok) {
    void logActivity(
      options.teacher.uid,
      options.teacher.name,
      ActionTypes.LESSON_REQUEST_DECLINED,
      {
        studentName: options.studentName,
        ...lessonDetails(result.slot),
        reason: options.reason,
        creditRefunded: result.creditRefunded,
      },
      result.slot.bookedByStudentUid,
      key.teacherUid,
    );
  }
  return result;
}

export interface CancellationRequestOptions {
  /** The student asking; must be the one who booked the slot. */
  studentUid: string;
  /** The reason as typed (may be empty). */
  reason: string;
  now?: Date;
}

/**
 * A student's request to cancel a confirmed lesson before it starts: "confirmed" → "pending_student_cancellation".
 * No activity entry is written for it.
 */
export async function requestCancellation(
  key: SlotKey,
  options: CancellationRequestOptions,
): Promise<TransitionResult> {
  const now = options.now ?? new Date();
  return runTransaction(db, async (tx): Promise<TransitionResult> => {
    const read = await readFor(tx, key, "requestCancellation");
    if (!read.ok) return read;
    if (read.slot.bookedByStudentUid !== options.studentUid)
      return { ok: false, reason: "not_own_booking", status: read.slot.bookingStatus };
    if (!startsAfter(read.slot, now)) return { ok: false, reason: "already_started", status: read.slot.bookingStatus };
    tx.update(slotRef(key), {
      bookingStatus: SLOT_TRANSITIONS.requestCancellation.to,
      cancellationRequestByStudentNote: options.reason,
      studentRequestedCancellationAt: serverTimestamp(),
      updatedAt: serverTimestamp(),
    });
    return read;
  });
}

// ---- Requests, bookings for a student, cancellations by the teacher and bulk cancellation ----

export interface RequestCandidate {
  /** The week of the request, from 0. */
  week: number;
  day: Date;
  slotId: string;
  startTime: string;
}

export interface ClaimResult {
  claimed: RequestCandidate[];
  /** Candidates the look-up found free but that were taken (or changed) before the claim. */
  taken: RequestCandidate[];
}

export interface RequestOptions {
  teacherUid: string;
  teacherName: string;
  student: SlotActor;
  /** The student's name in the credit history: display name, else e-mail. */
  studentLedgerName: string;
  note: string;
  /** The student's packages flag: one credit per claimed slot. */
  creditsApply: boolean;
  now?: Date;
}

/**
 * A student's request over one or more weeks as ONE transaction: each candidate is read again and claimed only
 * while it is still free at the same start ("available" → "pending_teacher_approval"); with credits on, one
 * credit per claimed slot is taken and one history entry per claimed week appended in the same commit. Nothing
 * is written when no candidate is free. One activity entry per claimed week is written once committed.
 */
export async function claimSlotsForRequest(
  candidates: readonly RequestCandidate[],
  options: RequestOptions,
): Promise<ClaimResult> {
  const nowMs = (options.now ?? new Date()).getTime();
  const result = await runTransaction(db, async (tx): Promise<ClaimResult> => {
    const reads: { c: RequestCandidate; read: Read }[] = [];
    for (const c of candidates)
      reads.push({ c, read: await readFor(tx, { teacherUid: options.teacherUid, slotId: c.slotId }, "request") });
    const claimed: RequestCandidate[] = [];
    const taken: RequestCandidate[] = [];
    for (const { c, read } of reads) {
      if (!read.ok || read.slot.isBooked || read.slot.bookedByStudentUid || read.slot.startTime !== c.startTime) {
        taken.push(c);
        continue;
      }
      tx.update(slotRef({ teacherUid: options.teacherUid, slotId: c.slotId }), {
        isBooked: true,
        bookingStatus: SLOT_TRANSITIONS.request.to,
        bookedByStudentUid: options.student.uid,
        studentBookingNotes: options.note || "",
        updatedAt: serverTimestamp(),
      });
      claimed.push(c);
    }
    if (claimed.length && options.creditsApply) {
      tx.update(doc(db, paths.user(options.student.uid)), {
        lessonsRemaining: increment(-claimed.length),
        lessonCreditHistory: arrayUnion(
          ...claimed.map((c) =>
            requestEntry(nowMs, c.week, options.teacherName, c.day, c.startTime, options.studentLedgerName),
          ),
        ),
      });
    }
    return { claimed, taken };
  });
  for (const c of result.claimed) {
    void logActivity(
      options.student.uid,
      options.student.name || "Student",
      ActionTypes.LESSON_REQUESTED_BY_STUDENT,
      {
        teacherName: options.teacherName,
        lessonDate: format(c.day, "yyyy-MM-dd"),
        lessonTime: c.startTime,
        notes: options.note || "",
      },
      options.student.uid,
      options.teacherUid,
    );
  }
  return result;
}

export interface BookForStudentOptions {
  teacher: SlotActor;
  studentUid: string;
  /** The student's display name for the activity entry. */
  studentName: string;
  note: string;
  creditsApply: boolean;
  now?: Date;
}

/**
 * The teacher books a free slot for a student: "available" → "confirmed" with the student and the note; with
 * credits on, one credit taken (the balance may go below zero) and its history entry, in the same commit.
 * Logs the booking once committed.
 */
export async function bookForStudent(key: SlotKey, options: BookForStudentOptions): Promise<TransitionResult> {
  const nowMs = (options.now ?? new Date()).getTime();
  const teacherName = options.teacher.name || "Teacher";
  const result = await runTransaction(db, async (tx): Promise<TransitionResult> => {
    const read = await readFor(tx, key, "bookForStudent");
    if (!read.ok) return read;
    if (read.slot.isBooked || read.slot.bookedByStudentUid)
      return { ok: false, reason: "wrong_status", status: read.slot.bookingStatus };
    tx.update(slotRef(key), {
      isBooked: true,
      bookingStatus: SLOT_TRANSITIONS.bookForStudent.to,
      bookedByStudentUid: options.studentUid,
      studentBookingNotes: options.note || "",
      updatedAt: serverTimestamp(),
    });
    if (options.creditsApply) {
      const day = read.slot.date?.toDate() ?? new Date(nowMs);
      tx.update(doc(db, paths.user(options.studentUid)), {
        lessonsRemaining: increment(-1),
        lessonCreditHistory: arrayUnion(teacherBookingEntry(nowMs, teacherName, day, read.slot.startTime)),
      });
    }
    return read;
  });
  if (result.ok) {
    void logActivity(
      options.teacher.uid,
      teacherName,
      ActionTypes.LESSON_BOOKED_BY_TEACHER,
      { studentName: options.studentName, ...lessonDetails(result.slot), notes: options.note || "" },
      options.studentUid,
      key.teacherUid,
    );
  }
  return result;
}

/** The teacher cancels a confirmed lesson: "confirmed" → "cancelled_by_teacher"; no refund, the student stays named. */
export async function cancelBookingByTeacher(key: SlotKey, note: string): Promise<TransitionResult> {
  return runTransaction(db, async (tx): Promise<TransitionResult> => {
    const read = await readFor(tx, key, "cancelByTeacher");
    if (!read.ok) return read;
    tx.update(slotRef(key), {
      isBooked: false,
      bookingStatus: SLOT_TRANSITIONS.cancelByTeacher.to,
      cancellationByTeacherNote: note,
      studentBookingNotes: null,
      updatedAt: serverTimestamp(),
    });
    return read;
  });
}

/** The teacher confirms a student's cancellation request: → "cancelled_by_student", the student cleared; no refund. */
export async function confirmCancellation(key: SlotKey): Promise<TransitionResult> {
  return runTransaction(db, async (tx): Promise<TransitionResult> => {
    const read = await readFor(tx, key, "confirmCancellation");
    if (!read.ok) return read;
    tx.update(slotRef(key), {
      isBooked: false,
      bookingStatus: SLOT_TRANSITIONS.confirmCancellation.to,
      bookedByStudentUid: null,
      studentBookingNotes: null,
      cancellationRequestByStudentNote: null,
      studentRequestedCancellationAt: null,
      updatedAt: serverTimestamp(),
    });
    return read;
  });
}

/** The teacher rejects a student's cancellation request: back to "confirmed". */
export async function rejectCancellation(key: SlotKey): Promise<TransitionResult> {
  return runTransaction(db, async (tx): Promise<TransitionResult> => {
    const read = await readFor(tx, key, "rejectCancellation");
    if (!read.ok) return read;
    tx.update(slotRef(key), {
      bookingStatus: SLOT_TRANSITIONS.rejectCancellation.to,
      cancellationRequestByStudentNote: null,
      studentRequestedCancellationAt: null,
      updatedAt: serverTimestamp(),
    });
    return read;
  });
}

export const BULK_CANCEL_NOTE = "All future lessons cancelled by teacher (bulk action).";
const REFUNDED_ON_BULK: readonly BookingStatus[] = ["confirmed", "pending_teacher_approval"];

export interface BulkCancelOptions {
  teacher: SlotActor;
  studentUid: string;
  studentName: string;
  /** Local midnight of today: bookings dated today or later are cancelled, whatever their time. */
  today: Date;
  now?: Date;
}

/**
 * Cancels every booking of one student with this teacher dated today or later, as one transaction over exactly
 * the slots it read (a slot changed meanwhile makes it read and decide again). Confirmed lessons and pending
 * requests are refunded when the student's profile exists with packages on; pending cancellations are not.
 * Logs the bulk cancellation (and waits for it) once committed, when anything was cancelled.
 */
export async function bulkCancelFutureBookings(
  teacherUid: string,
  options: BulkCancelOptions,
): Promise<{ cancelled: number; refunded: number }> {
  const nowMs = (options.now ?? new Date()).getTime();
  const teacherName = options.teacher.name || "Teacher";
  const result = await runTransaction(db, async (tx) => {
    const found = await getDocs(
      query(
        collection(db, paths.slots(teacherUid)),
        where("bookedByStudentUid", "==", options.studentUid),
        where("bookingStatus", "in", [...SLOT_TRANSITIONS.bulkCancel.from]),
        where("date", ">=", Timestamp.fromDate(options.today)),
      ),
    );
    const profileRef = doc(db, paths.user(options.studentUid)) as DocumentReference<UserProfile>;
    const profile = await tx.get(profileRef);
    const credits = profile.exists() && featureEnabled(profile.data()?.preferences, "packagesEnabled");
    const slots: WithId<AvailabilitySlot>[] = [];
    for (const d of found.docs) {
      const read = await readFor(tx, { teacherUid, slotId: d.id }, "bulkCancel");
      if (read.ok && read.slot.bookedByStudentUid === options.studentUid) slots.push(read.slot);
    }
    let refunded = 0;
    for (const s of slots) {
      if (credits && REFUNDED_ON_BULK.includes(s.bookingStatus)) refunded++;
      tx.update(slotRef({ teacherUid, slotId: s.id }), {
        isBooked: false,
        bookingStatus: SLOT_TRANSITIONS.bulkCancel.to,
        cancellationByTeacherNote: BULK_CANCEL_NOTE,
        bookedByStudentUid: null,
        studentBookingNotes: null,
        studentRequestedCancellationAt: null,
        cancellationRequestByStudentNote: null,
        updatedAt: serverTimestamp(),
      });
    }
    if (refunded > 0) {
      tx.update(profileRef, {
        lessonsRemaining: increment(refunded),
        lessonCreditHistory: arrayUnion(...bulkRefundEntries(nowMs, refunded, teacherName)),
      });
    }
    return { cancelled: slots.length, refunded };
  });
  if (result.cancelled > 0) {
    await logActivity(
      options.teacher.uid,
      teacherName,
      ActionTypes.TEACHER_BULK_CANCELLED_BOOKINGS,
      { studentName: options.studentName, cancelledCount: result.cancelled, creditsRefunded: result.refunded },
      options.studentUid,
      teacherUid,
    );
  }
  return result;
}
