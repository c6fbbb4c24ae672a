// What the student's half of the booking screen reads besides slots: the link to the teacher, the teacher's
// name and the live credit balance; and the per-week look-up of a request.
import { addWeeks, isBefore } from "date-fns";
import { doc, getDoc, onSnapshot, type DocumentSnapshot, type Unsubscribe } from "@/backend/sdk/firestore";
import { db } from "../backend/db";
import { paths } from "../defaults";
import type { WeekOutcome } from "./request_summary";
import { findFreeSlotsAt } from "./slot_queries";
import { startHasPassed } from "./slot_time";
import type { RequestCandidate } from "./slot_transitions";

/** The student's teacher uid (null when not linked), live. */
export function subscribeLinkedTeacher(
  studentUid: string,
  onTeacher: (teacherUid: string | null) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    doc(db, paths.link(studentUid)),
    (snap: DocumentSnapshot) => {
      const t = (snap.data() as { teacherUid?: unknown } | undefined)?.teacherUid;
      onTeacher(typeof t === "string" && t ? t : null);
    },
    onError,
  );
}

/** The teacher's name: `teachers/{uid}.name`, "Your Teacher" without one, and the fall-backs of a missing entry or a failed read. */
export async function teacherName(teacherUid: string): Promise<string> {
  try {
    const snap = await getDoc(doc(db, "teachers", teacherUid));
    if (!snap.exists()) return "Your Teacher (Not Found)";
    const name = (snap.data() as { name?: unknown }).name;
    return typeof name === "string" && name ? name : "Your Teacher";
  } catch (error) {
    console.error("Error fetching teacher name:", error);
    return "Your Teacher (Error)";
  }
}

/** The student's own `lessonsRemaining` (0 when missing), live. */
export function subscribeCredits(
  studentUid: string,
  onBalance: (n: number) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    doc(db, paths.user(studentUid)),
    (snap: DocumentSnapshot) => {
      const n = (snap.data() as { lessonsRemaining?: unknown } | undefined)?.lessonsRemaining;
      onBalance(typeof n === "number" ? n : 0);
    },
    onError,
  );
}

/**
 * The weeks of a request: for week k the same start on the chosen day plus k weeks, looked up once each.
 * Weeks before today, weeks without a free slot at that start, failed look-ups and a main slot whose start has
 * passed become outcomes; the rest become candidates to claim.
 */
export async function planRequestWeeks(
  teacherUid: string,
  day: Date,
  startTime: string,
  weeks: number,
  today: Date,
  now: Date,
  lookUp: (teacherUid: string, day: Date, startTime: string) => Promise<string[]> = findFreeSlotsAt,
): Promise<{ outcomes: WeekOutcome[]; candidates: RequestCandidate[] }> {
  const outcomes: WeekOutcome[] = [];
  const candidates: RequestCandidate[] = [];
  for (let week = 0; week < weeks; week++) {
    const target = addWeeks(day, week);
    if (isBefore(target, today)) {
      outcomes.push({ kind: "past-date", week, day: target });
      continue;
    }
    let ids: string[];
    try {
      ids = await lookUp(teacherUid, target, startTime);
    } catch (error) {
      console.error("Error checking availability:", error);
      outcomes.push({ kind: "error", week, day: target });
      continue;
    }
    if (!ids.length) {
      outcomes.push({ kind: "not-available", week, day: target });
      continue;
    }
    if (week === 0 && startHasPassed(target, startTime, now)) {
      outcomes.push({ kind: "past-time", week, day: target });
      continue;
    }
    candidates.push({ week, day: target, slotId: ids[0], startTime });
  }
  return { outcomes, candidates };
}
