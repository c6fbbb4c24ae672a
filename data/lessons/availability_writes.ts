// The teacher's writes of free slots: blocks and single slots are added; a slot is edited or deleted only
// while it is still free, checked inside a transaction so a request committed meanwhile is never moved or
// deleted with its credit.
import { doc, runTransaction, serverTimestamp, Timestamp, writeBatch } from "@/backend/sdk/firestore";
import { db } from "../backend/db";
import type { TimeSpan } from "./block_generation";
import { slotFromDoc, isFree } from "./slot_doc";
import { slotRef, slotsOf } from "./slot_queries";
import { midnight } from "./slot_time";

/** Thrown when the slot is no longer free (or gone) when the change is made. */
export class SlotNotFreeError extends Error {
  constructor() {
    super("The slot is no longer free.");
    this.name = "SlotNotFreeError";
  }
}

function newSlotFields(teacherUid: string, day: Date, span: TimeSpan) {
  return {
    date: Timestamp.fromDate(midnight(day)),
    startTime: span.startTime,
    endTime: span.endTime,
    isBooked: false,
    teacherUid,
    bookingStatus: "available",
    createdAt: serverTimestamp(),
    updatedAt: serverTimestamp(),
  };
}

/** Adds all `spans` of `day` as free slots in one batch (all or nothing). */
export async function addSlots(teacherUid: string, day: Date, spans: readonly TimeSpan[]): Promise<void> {
  const batch = writeBatch(db);
  for (const span of spans) batch.set(doc(slotsOf(teacherUid)), newSlotFields(teacherUid, day, span));
  await batch.commit();
}

/** Moves a free slot to new times on its day; SlotNotFreeError when it is no longer free. */
export async function editFreeSlot(teacherUid: string, slotId: string, day: Date, span: TimeSpan): Promise<void> {
  const ref = slotRef(teacherUid, slotId);
  await runTransaction(db, async (tx) => {
    const snap = await tx.get(ref);
    if (!snap.exists() || !isFree(slotFromDoc(snap.id, snap.data() as Record<string, unknown>)))
      throw new SlotNotFreeError();
    tx.update(ref, {
      startTime: span.startTime,
      endTime: span.endTime,
      date: Timestamp.fromDate(midnight(day)),
      updatedAt: serverTimestamp(),
    });
  });
}

/** Deletes a free slot; SlotNotFreeError when it is no longer free. */
export async function deleteFreeSlot(teacherUid: string, slotId: string): Promise<void> {
  const ref = slotRef(teacherUid, slotId);
  await runTransaction(db, async (tx) => {
    const snap = await tx.get(ref);
    if (!snap.exists() || !isFree(slotFromDoc(snap.id, snap.data() as Record<string, unknown>)))
      throw new SlotNotFreeError();
    tx.delete(ref);
  });
}
