// The teacher's actions on the booking screen: each makes its write, reports the outcome as a toast and writes
// its activity entry. Nothing here throws.
import { format } from "date-fns";
import { getDoc, doc } from "@/backend/sdk/firestore";
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { db } from "@/data/backend/db";
import { featureEnabled, paths } from "@/data/defaults";
import { addSlots, deleteFreeSlot, editFreeSlot, SlotNotFreeError } from "@/data/lessons/availability_writes";
import { generateBlock, overlapsAny, type TimeSpan } from "@/data/lessons/block_generation";
import { declineRefundEntry } from "@/data/credits/booking_entries";
import type { NamedSlot, Slot } from "@/data/lessons/slot_doc";
import {
  approveBookingRequest,
  bookForStudent,
  bulkCancelFutureBookings,
  cancelBookingByTeacher,
  confirmCancellation,
  declineBookingRequest,
  rejectCancellation,
} from "@/data/lessons/slot_transitions";
import { atTime, dayKey, hhmm, minutesOf } from "@/data/lessons/slot_time";
import type { UserProfile } from "@/data/types";
import { toast } from "@/ui/frame";

export interface TeacherCtx {
  uid: string;
  /** Display name, else e-mail (credit history). */
  ledgerName: string;
  /** Display name (activity entries and texts). */
  displayName: string;
}

const err = (title: string, description: string) => toast({ title, description, variant: "destructive" });
const short = (d: Date) => format(d, "MMM d");
const key = (teacherUid: string, slot: Slot) => ({ teacherUid, slotId: slot.id });

/** Adds a block of slots; true when written. */
export async function addBlock(
  t: TeacherCtx,
  day: Date | null,
  start: string,
  end: string,
  duration: string,
  existing: readonly TimeSpan[],
): Promise<boolean> {
  const r = generateBlock(day, start, end, duration, existing);
  switch (r.kind) {
    case "missing":
      err("Error", "Please select a date, start/end times, and duration.");
      return false;
    case "end-not-after-start":
      err("Error", "Block end time must be after start time.");
      return false;
    case "duration-not-positive":
      err("Error", "Slot duration must be positive.");
      return false;
    case "overlap":
      err(
        "Overlap Detected",
        `A generated slot (${r.candidate.startTime} - ${r.candidate.endTime}) overlaps. Block addition adjusted.`,
      );
      return false;
    case "none":
      toast({
        title: "Info",
        description: "No new slots generated. Block might be too short for chosen duration or fully overlaps.",
      });
      return false;
    case "slots":
      try {
        await addSlots(t.uid, day!, r.slots);
        toast({ title: "Success", description: `${r.slots.length} availability slot(s) added.` });
        return true;
      } catch (error) {
        console.error("Error adding availability slots:", error);
        err("Error", "Could not add availability slots.");
        return false;
      }
  }
}

/** Adds one slot whatever it overlaps; true when written. */
export async function addManualSlot(t: TeacherCtx, day: Date | null, start: string, end: string): Promise<boolean> {
  if (!day || !start || !end) {
    err("Error", "Please select a date and enter both start and end times for the manual slot.");
    return false;
  }
  const s = atTime(day, start);
  const e = atTime(day, end);
  if (!s || !e) {
    err("Invalid Time", "Please enter valid start and end times.");
    return false;
  }
  if (e.getTime() <= s.getTime()) {
    err("Error", "Manual slot end time must be after start time.");
    return false;
  }
  try {
    await addSlots(t.uid, day, [{ startTime: start, endTime: end }]);
    toast({ title: "Manual Slot Added", description: `Slot from ${start} to ${end} added.` });
    return true;
  } catch (error) {
    console.error("Error adding manual slot:", error);
    err("Error", "Could not add manual slot.");
    return false;
  }
}

/** Moves a free slot to `start` for `minutes`; refuses overlaps with the day's other slots. True when saved. */
export async function saveEditedSlot(
  t: TeacherCtx,
  slot: Slot,
  start: string,
  minutes: number,
  daySlots: readonly Slot[],
): Promise<boolean> {
  if (!(minutes > 0)) {
    err("Error", "Duration must be positive.");
    return false;
  }
  const from = minutesOf(start);
  if (from === null || from + minutes > 24 * 60) {
    err("Invalid Time", "Please enter valid start and end times.");
    return false;
  }
  const span = { startTime: hhmm(from), endTime: hhmm(from + minutes) };
  if (
    overlapsAny(
      slot.day,
      span,
      daySlots.filter((s) => s.id !== slot.id),
    )
  ) {
    err("Error", "Edited slot overlaps with another existing one.");
    return false;
  }
  try {
    await editFreeSlot(t.uid, slot.id, slot.day, span);
    toast({ title: "Success", description: "Slot updated." });
    return true;
  } catch (error) {
    console.error("Error updating slot:", error);
    err("Error", "Could not update slot.");
    return false;
  }
}

export async function deleteSlot(t: TeacherCtx, slot: Slot): Promise<void> {
  try {
    await deleteFreeSlot(t.uid, slot.id);
    await logActivity(
      t.uid,
      t.displayName,
      ActionTypes.TEACHER_DELETED_AVAILABILITY_SLOT,
      { slotDate: dayKey(slot.day), slotTime: slot.startTime },
      null,
      t.uid,
    );
    toast({ title: "Slot Removed", description: "Availability slot removed." });
  } catch (error) {
    console.error("Error deleting slot:", error instanceof SlotNotFreeError ? error.message : error);
    err("Error", "Could not delete slot.");
  }
}

export async function approve(t: TeacherCtx, slot: NamedSlot): Promise<void> {
  try {
    const r = await approveBookingRequest(key(t.uid, slot), {
      teacher: { uid: t.uid, name: t.displayName },
      studentName: slot.bookedByStudentName,
    });
    if (!r.ok) throw new Error(`The request is ${r.status ?? r.reason}.`);
    toast({ title: "Request Approved", description: `Lesson for ${slot.bookedByStudentName || "student"} confirmed.` });
  } catch (error) {
    console.error("Error approving request:", error);
    err("Error", "Could not approve lesson request.");
  }
}

/** Declines a request with its refund; true when done (the dialog then closes). */
export async function decline(t: TeacherCtx, slot: NamedSlot, reason: string): Promise<boolean> {
  const name = slot.bookedByStudentName || "student";
  try {
    const r = await declineBookingRequest(key(t.uid, slot), {
      teacher: { uid: t.uid, name: t.ledgerName },
      studentName: slot.bookedByStudentName,
      reason,
      refundDescription: declineRefundEntry(0, slot.day, slot.startTime, t.ledgerName).description,
    });
    if (!r.ok) throw new Error(`The request is ${r.status ?? r.reason}.`);
    toast({
      title: "Request Declined",
      description: `Request from ${name} declined. ` + (r.creditRefunded ? "Credit refunded." : ""),
    });
    return true;
  } catch (error) {
    console.error("Error declining request:", error);
    err("Error", "Could not decline lesson request.");
    return false;
  }
}

export async function cancelBooking(t: TeacherCtx, slot: Slot, note: string): Promise<boolean> {
  try {
    const r = await cancelBookingByTeacher(key(t.uid, slot), note);
    if (!r.ok) throw new Error(`The lesson is ${r.status ?? r.reason}.`);
    toast({ title: "Booking Cancelled", description: `Booking for ${slot.startTime} cancelled by you.` });
    return true;
  } catch (error) {
    console.error("Error cancelling booking by teacher:", error);
    err("Error", "Could not cancel booking.");
    return false;
  }
}

export async function answerCancellation(t: TeacherCtx, slot: Slot, confirm: boolean): Promise<void> {
  try {
    const r = confirm ? await confirmCancellation(key(t.uid, slot)) : await rejectCancellation(key(t.uid, slot));
    if (!r.ok) throw new Error(`The lesson is ${r.status ?? r.reason}.`);
    if (confirm)
      toast({
        title: "Cancellation Confirmed",
        description: `Booking for ${slot.startTime} on ${short(slot.day)} cancelled by student.`,
      });
    else
      toast({
        title: "Cancellation Rejected",
        description: `Booking for ${slot.startTime} on ${short(slot.day)} remains active.`,
      });
  } catch (error) {
    console.error("Error managing cancellation request:", error);
    err("Error", "Could not process cancellation request.");
  }
}

/** Books a free slot for a linked student; true when booked. */
export async function bookSlotForStudent(
  t: TeacherCtx,
  slot: Slot,
  studentUid: string,
  note: string,
): Promise<boolean> {
  let profile: UserProfile | null;
  try {
    const snap = await getDoc(doc(db, paths.user(studentUid)));
    profile = snap.exists() ? (snap.data() as UserProfile) : null;
  } catch (error) {
    console.error("Error booking for student by teacher:", error);
    err("Booking Error", "Could not book lesson for student.");
    return false;
  }
  if (!profile) {
    err("Error", "Selected student profile not found.");
    return false;
  }
  const credits = featureEnabled(profile.preferences, "packagesEnabled");
  const balance = typeof profile.lessonsRemaining === "number" ? profile.lessonsRemaining : 0;
  const displayName = profile.displayName || "";
  if (credits && balance <= 0) {
    toast({
      title: "Low Credits",
      description: `${displayName || "Student"} has ${balance} credits. Booking may result in a negative balance.`,
      duration: 7000,
    });
  }
  try {
    const r = await bookForStudent(key(t.uid, slot), {
      teacher: { uid: t.uid, name: t.displayName },
      studentUid,
      studentName: displayName,
      note,
      creditsApply: credits,
    });
    if (!r.ok) throw new Error(`The slot is ${r.status ?? r.reason}.`);
    toast({
      title: "Booking Confirmed!",
      description:
        `Lesson booked for ${displayName || "student"}.` +
        (credits ? ` Student credit balance now: ${balance - 1}.` : ""),
    });
    return true;
  } catch (error) {
    console.error("Error booking for student by teacher:", error);
    err("Booking Error", "Could not book lesson for student.");
    return false;
  }
}

/** Cancels all future bookings of a student; true when the choice should be cleared. */
export async function cancelAllFuture(
  t: TeacherCtx,
  studentUid: string | null,
  studentName: string,
  today: Date,
): Promise<boolean> {
  if (!studentUid) {
    err("Error", "Please select a student.");
    return false;
  }
  try {
    const r = await bulkCancelFutureBookings(t.uid, {
      teacher: { uid: t.uid, name: t.displayName },
      studentUid,
      studentName,
      today,
    });
    if (r.cancelled === 0) {
      toast({ title: "No Bookings Found", description: `No future bookings to cancel for ${studentName}.` });
      return false;
    }
    toast({
      title: "Bookings Cancelled",
      description:
        `All ${r.cancelled} future booking(s) for ${studentName} have been cancelled. ` +
        (r.refunded > 0 ? `${r.refunded} credit(s) refunded.` : ""),
    });
    return true;
  } catch (error) {
    console.error("Error cancelling all future bookings:", error);
    err("Error", "Could not cancel all future bookings. Please try again.");
    return false;
  }
}
