// The student's actions on the booking screen: the request over one or more weeks and the cancellation request.
import { format } from "date-fns";
import { summarizeRequest } from "@/data/lessons/request_summary";
import type { Slot } from "@/data/lessons/slot_doc";
import { planRequestWeeks } from "@/data/lessons/student_booking";
import { claimSlotsForRequest, requestCancellation } from "@/data/lessons/slot_transitions";
import { midnight } from "@/data/lessons/slot_time";
import { toast } from "@/ui/frame";

export interface StudentCtx {
  uid: string;
  displayName: string | undefined;
  email: string;
  teacherUid: string | null;
  teacherName: string;
  creditsApply: boolean;
}

export interface RequestInput {
  day: Date | null;
  slot: Slot | null;
  /** The day's free slots as last received. */
  daySlots: readonly Slot[];
  multiWeek: boolean;
  weeks: number;
  note: string;
}

/** Sends the request; true when at least one week was requested (the form then resets). */
export async function submitRequest(s: StudentCtx, input: RequestInput): Promise<boolean> {
  if (!s.uid || !s.teacherUid || !input.day || !input.slot || s.displayName === undefined) {
    toast({
      title: "Incomplete Selection",
      description: "Please select date, slot, and ensure you are linked to a teacher.",
      variant: "destructive",
    });
    return false;
  }
  if (!input.daySlots.some((d) => d.id === input.slot!.id)) {
    toast({ title: "Error", description: "Selected slot not found or no longer available.", variant: "destructive" });
    return false;
  }
  const weeks = input.multiWeek ? Math.min(Math.max(input.weeks, 1), 4) : 1;
  const now = new Date();
  const { outcomes, candidates } = await planRequestWeeks(
    s.teacherUid,
    midnight(input.slot.day),
    input.slot.startTime,
    weeks,
    midnight(now),
    now,
  );
  if (candidates.length) {
    try {
      const r = await claimSlotsForRequest(candidates, {
        teacherUid: s.teacherUid,
        teacherName: s.teacherName,
        student: { uid: s.uid, name: s.displayName || "Student" },
        studentLedgerName: s.displayName || s.email,
        note: input.note,
        creditsApply: s.creditsApply,
        now,
      });
      for (const c of r.claimed) outcomes.push({ kind: "requested", week: c.week, day: c.day });
      for (const c of r.taken) outcomes.push({ kind: "not-available", week: c.week, day: c.day });
    } catch (error) {
      console.error("Error submitting lesson request(s):", error);
      toast({
        title: "Request Error",
        description: "Could not submit request(s). Slots might have been taken or credit deduction failed.",
        variant: "destructive",
      });
      return false;
    }
  }
  outcomes.sort((a, b) => a.week - b.week);
  const summary = summarizeRequest(outcomes, {
    multiWeek: input.multiWeek,
    weeks,
    creditsApply: s.creditsApply,
    note: input.note,
  });
  toast({
    title: summary.title,
    description: summary.description,
    variant: summary.destructive ? "destructive" : "default",
    duration: summary.durationMs,
  });
  return !summary.destructive;
}

/** Asks the teacher to cancel a confirmed lesson; true when sent. */
export async function askToCancel(s: StudentCtx, slot: Slot, reason: string): Promise<boolean> {
  if (!slot.teacherUid) {
    toast({ title: "Error", description: "Teacher info missing for cancellation.", variant: "destructive" });
    return false;
  }
  try {
    const r = await requestCancellation(
      { teacherUid: slot.teacherUid, slotId: slot.id },
      { studentUid: s.uid, reason },
    );
    if (!r.ok) throw new Error(`The lesson is ${r.status ?? r.reason}.`);
    toast({ title: "Cancellation Requested", description: "Request sent to teacher." });
    return true;
  } catch (error) {
    console.error("Error requesting cancellation:", error);
    toast({ title: "Error", description: "Could not submit cancellation request.", variant: "destructive" });
    return false;
  }
}

export const cancelDialogText = (slot: Slot) =>
  `Request to cancel lesson on ${format(slot.day, "MMM d")} at ${slot.startTime}.`;
