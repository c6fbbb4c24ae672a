// (folded into slot_transitions.ts once that module lands)
import {
  arrayUnion, collection, doc, getDocs, increment, query, runTransaction, serverTimestamp, Timestamp, where,
  type DocumentReference, type Transaction,
} from "@/backend/sdk/firestore";
import { db } from "../backend/db";
import { paths } from "../defaults";
import { bulkRefundEntries, requestEntry, teacherBookingEntry } from "./credit_entries";
import { slotFromDoc, isFree, type Slot } from "./slot_doc";
import { slotRef } from "./slot_queries";

/** Thrown when a slot is not in the state the change starts from (it changed since it was shown). */
export class SlotStateError extends Error {
  constructor(readonly slotId: string, readonly found: string | null) {
    super(`Slot ${slotId} is ${found ?? "missing"}.`);
    this.name = "SlotStateError";
  }
}

const profileRef = (uid: string) => doc(db, "users", uid);

async function readSlot(tx: Transaction, ref: DocumentReference): Promise<Slot | null> {
  const snap = await tx.get(ref);
  return snap.exists() ? slotFromDoc(snap.id, snap.data() as Record<string, unknown>) : null;
}

/** Reads the slot and checks it is in `from`; returns it. */
async function requireStatus(tx: Transaction, teacherUid: string, slotId: string, from: readonly string[]): Promise<Slot> {
  const slot = await readSlot(tx, slotRef(teacherUid, slotId));
  if (!slot || !from.includes(slot.bookingStatus)) throw new SlotStateError(slotId, slot?.bookingStatus ?? null);
  return slot;
}

export interface RequestCandidate {
  week: number;
  day: Date;
  slotId: string;
  startTime: string;
}

export interface ClaimResult {
  claimed: RequestCandidate[];
  /** Candidates found free by the look-up but taken (or changed) before the claim. */
  taken: RequestCandidate[];
}

/**
 * A student's request over one or more weeks, as ONE transaction: each candidate slot is read again and claimed
 * only while it is still free at the same start; with `creditsApply` one credit per claimed slot is taken and
 * one history entry per claimed week appended, in the same commit. Nothing is written when nothing is free.
 */
export async function claimSlotsForRequest(args: {
  teacherUid: string;
  teacherName: string;
  studentUid: string;
  studentName: string;
  candidates: readonly RequestCandidate[];
  note: string;
  creditsApply: boolean;
  nowMs?: number;
}): Promise<ClaimResult> {
  return runTransaction(db, async (tx) => {
    const nowMs = args.nowMs ?? Date.now();
    const found: { c: RequestCandidate; slot: Slot | null }[] = [];
    for (const c of args.candidates) found.push({ c, slot: await readSlot(tx, slotRef(args.teacherUid, c.slotId)) });
    const claimed: RequestCandidate[] = [];
    const taken: RequestCandidate[] = [];
    for (const { c, slot } of found) {
      if (!slot || !isFree(slot) || slot.startTime !== c.startTime || slot.bookedByStudentUid) {
        taken.push(c);
        continue;
      }
      tx.update(slotRef(args.teacherUid, c.slotId), {
        isBooked: true,
        bookingStatus: "pending_teacher_approval",
        bookedByStudentUid: args.studentUid,
        studentBookingNotes: args.note || "",
        updatedAt: serverTimestamp(),
      });
      claimed.push(c);
    }
    if (claimed.length && args.creditsApply) {
      tx.update(profileRef(args.studentUid), {
        lessonsRemaining: increment(-claimed.length),
        lessonCreditHistory: arrayUnion(...claimed.map((c) => requestEntry(nowMs, c.week, args.teacherName, c.day, c.startTime, args.studentName))),
      });
    }
    return { claimed, taken };
  });
}

/** The teacher books a free slot for a student: confirmed at once, one credit taken when credits apply. */
export async function bookSlotForStudent(args: {
  teacherUid: string;
  teacherName: string;
  slotId: string;
  studentUid: string;
  note: string;
  creditsApply: boolean;
  nowMs?: number;
}): Promise<Slot> {
  return runTransaction(db, async (tx) => {
    const slot = await readSlot(tx, slotRef(args.teacherUid, args.slotId));
    if (!slot || !isFree(slot)) throw new SlotStateError(args.slotId, slot?.bookingStatus ?? null);
    tx.update(slotRef(args.teacherUid, args.slotId), {
      isBooked: true,
      bookingStatus: "confirmed",
      bookedByStudentUid: args.studentUid,
      studentBookingNotes: args.note || "",
      updatedAt: serverTimestamp(),
    });
    if (args.creditsApply) {
      tx.update(profileRef(args.studentUid), {
        lessonsRemaining: increment(-1),
        lessonCreditHistory: arrayUnion(teacherBookingEntry(args.nowMs ?? Date.now(), args.teacherName, slot.day, slot.startTime)),
      });
    }
    return slot;
  });
}

/** The teacher cancels a confirmed lesson (no refund); the student stays named on the record. */
export async function cancelBookingByTeacher(teacherUid: string, slotId: string, note: string): Promise<void> {
  await runTransaction(db, async (tx) => {
    await requireStatus(tx, teacherUid, slotId, ["confirmed"]);
    tx.update(slotRef(teacherUid, slotId), {
      isBooked: false,
      bookingStatus: "cancelled_by_teacher",
      cancellationByTeacherNote: note,
      studentBookingNotes: null,
      updatedAt: serverTimestamp(),
    });
  });
}

/** The teacher confirms a student's cancellation request: the slot is released from the student (no refund). */
export async function confirmCancellation(teacherUid: string, slotId: string): Promise<void> {
  await runTransaction(db, async (tx) => {
    await requireStatus(tx, teacherUid, slotId, ["pending_student_cancellation"]);
    tx.update(slotRef(teacherUid, slotId), {
      isBooked: false,
      bookingStatus: "cancelled_by_student",
      bookedByStudentUid: null,
      studentBookingNotes: null,
      cancellationRequestByStudentNote: null,
      studentRequestedCancellationAt: null,
      updatedAt: serverTimestamp(),
    });
  });
}

/** The teacher rejects a student's cancellation request: the lesson stays confirmed. */
export async function rejectCancellation(teacherUid: string, slotId: string): Promise<void> {
  await runTransaction(db, async (tx) => {
    await requireStatus(tx, teacherUid, slotId, ["pending_student_cancellation"]);
    tx.update(slotRef(teacherUid, slotId), {
      bookingStatus: "confirmed",
      cancellationRequestByStudentNote: null,
      studentRequestedCancellationAt: null,
      updatedAt: serverTimestamp(),
    });
  });
}

export const BULK_CANCEL_STATUSES = ["confirmed", "pending_teacher_approval", "pending_student_cancellation"] as const;
const REFUNDED_ON_BULK = new Set(["confirmed", "pending_teacher_approval"]);
export const BULK_CANCEL_NOTE = "All future lessons cancelled by teacher (bulk action).";

/**
 * Cancels every booking of one student dated `today` or later, as one transaction over exactly the slots it
 * read: confirmed lessons and pending requests are refunded when credits apply, pending cancellations not.
 */
export async function bulkCancelFutureBookings(args: {
  teacherUid: string;
  teacherName: string;
  studentUid: string;
  today: Date;
  creditsApply: boolean;
  nowMs?: number;
}): Promise<{ cancelled: number; refunded: number }> {
  return runTransaction(db, async (tx) => {
    const found = await getDocs(
      query(
        collection(db, paths.slots(args.teacherUid)),
        where("bookedByStudentUid", "==", args.studentUid),
        where("bookingStatus", "in", [...BULK_CANCEL_STATUSES]),
        where("date", ">=", Timestamp.fromDate(args.today)),
      ),
    );
    const slots: Slot[] = [];
    for (const d of found.docs) {
      const slot = await readSlot(tx, slotRef(args.teacherUid, d.id));
      if (slot && slot.bookedByStudentUid === args.studentUid && (BULK_CANCEL_STATUSES as readonly string[]).includes(slot.bookingStatus)) slots.push(slot);
    }
    let refunded = 0;
    for (const s of slots) {
      if (args.creditsApply && REFUNDED_ON_BULK.has(s.bookingStatus)) refunded++;
      tx.update(slotRef(args.teacherUid, s.id), {
        isBooked: false,
        bookingStatus: "cancelled_by_teacher",
        cancellationByTeacherNote: BULK_CANCEL_NOTE,
        bookedByStudentUid: null,
        studentBookingNotes: null,
        studentRequestedCancellationAt: null,
        cancellationRequestByStudentNote: null,
        updatedAt: serverTimestamp(),
      });
    }
    if (refunded > 0) {
      tx.update(profileRef(args.studentUid), {
        lessonsRemaining: increment(refunded),
        lessonCreditHistory: arrayUnion(...bulkRefundEntries(args.nowMs ?? Date.now(), refunded, args.teacherName)),
      });
    }
    return { cancelled: slots.length, refunded };
  });
}
