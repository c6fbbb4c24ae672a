// The lesson slot's status machine: which event may move a slot from which status to which, and the
// transactional operations that make those moves. Each operation re-reads the slot inside one transaction and
// writes only when the slot is still in a status the event may leave; otherwise it writes nothing and says why.

import { format } from "date-fns";
import {
  arrayUnion, doc, increment, runTransaction, serverTimestamp, Timestamp, type DocumentReference, type Transaction,
} from "@/backend/sdk/firestore";
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { db } from "@/data/backend/db";
import { featureEnabled, paths } from "@/data/defaults";
import type { AvailabilitySlot, BookingStatus, CreditEntry, UserProfile, WithId } from "@/data/types";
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
  | ({ ok: true; slot: WithId<AvailabilitySlot> } & Extra)
  | { ok: false; reason: RefusalReason; status?: BookingStatus };

/** The user acting, as the activity entry names them. */
export interface SlotActor {
  uid: string;
  name: string | null | undefined;
}

const slotRef = (key: SlotKey) => doc(db, paths.slots(key.teacherUid), key.slotId) as DocumentReference<AvailabilitySlot>;

function lessonDetails(slot: AvailabilitySlot) {
  const day = slot.date?.toDate();
  return { lessonDate: day ? format(day, "yyyy-MM-dd") : "", lessonTime: slot.startTime ?? "" };
}

type Read =
  | { ok: true; slot: WithId<AvailabilitySlot> }
  | { ok: false; reason: RefusalReason; status?: BookingStatus };

/** Reads the slot inside `tx` and checks that `event` may leave its current status. */
async function readFor(tx: Transaction, key: SlotKey, event: SlotEvent): Promise<Read> {
  const snap = await tx.get(slotRef(key));
  if (!snap.exists()) return { ok: false, reason: "missing" };
  const slot = { ...(snap.data() as AvailabilitySlot), id: key.slotId };
  if (nextStatus(slot.bookingStatus, event) === null) return { ok: false, reason: "wrong_status", status: slot.bookingStatus };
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
      { studentName: options.studentName, ...lessonDetails(result.slot), reason: options.reason, creditRefunded: result.creditRefunded },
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
export async function requestCancellation(key: SlotKey, options: CancellationRequestOptions): Promise<TransitionResult> {
  const now = options.now ?? new Date();
  return runTransaction(db, async (tx): Promise<TransitionResult> => {
    const read = await readFor(tx, key, "requestCancellation");
    if (!read.ok) return read;
    if (read.slot.bookedByStudentUid !== options.studentUid) return { ok: false, reason: "not_own_booking", status: read.slot.bookingStatus };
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
