// Lesson-credit ledger entries (`lessonCreditHistory`) and how a ledger line reads. Every screen that moves a
// student's `lessonsRemaining` writes its entry through these builders.

import type { CoinEntry, CreditEntry, TimestampValue } from "@/data/types";

/** The name a ledger entry records for its actor: the display name, else the e-mail address, else `fallback`. */
export function actorNameOf(
  displayName: string | null | undefined,
  email: string | null | undefined,
  fallback = "",
): string {
  return (displayName && displayName.trim()) || email || fallback;
}

/** An entry with the client time `now`; `idSuffix` keeps ids of several entries of one write apart. */
export function creditEntry(
  now: TimestampValue,
  description: string,
  amountChange: number,
  actorName: string,
  idSuffix = "",
): CreditEntry {
  return { id: String(now.toMillis()) + idSuffix, date: now, description, amountChange, actorName };
}

/** The teacher added `count` lessons by hand. */
export function extraLessonsEntry(now: TimestampValue, count: number, teacherName: string): CreditEntry {
  return creditEntry(now, `Extra lessons added by Teacher (${teacherName})`, count, teacherName);
}

/** The teacher logged one lesson by hand. */
export function manualLessonEntry(now: TimestampValue, teacherName: string): CreditEntry {
  return creditEntry(now, `Lesson booked by Teacher (${teacherName}) (manual log)`, -1, teacherName);
}

/** The balance shown for a stored `lessonsRemaining` (missing or not a number counts as 0). */
export function creditBalance(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** The whole number of lessons typed in "Add Extra Lessons", or null when it is not a positive number. */
export function extraLessonsCount(input: string): number | null {
  const n = parseInt(input, 10);
  return Number.isFinite(n) && n > 0 ? n : null;
}

/** A lesson may be logged by hand only while credits remain. */
export function canLogLesson(balance: number): boolean {
  return balance > 0;
}

type Dated = { date?: TimestampValue | null };

/** Ledger entries newest first by `date` (entries without a date last). */
export function newestFirst<T extends Dated>(entries: readonly T[] | null | undefined): T[] {
  const ms = (e: T) => (e.date && typeof e.date.toMillis === "function" ? e.date.toMillis() : -Infinity);
  return [...(entries ?? [])].sort((a, b) => ms(b) - ms(a));
}

export type LineTone = "gain" | "loss";

/** "Change: +3 credit(s)": green when positive, red otherwise. */
export function creditChange(entry: Pick<CreditEntry, "amountChange">): { text: string; tone: LineTone } {
  const n = entry.amountChange;
  return { text: `Change: ${n > 0 ? "+" : ""}${n} credit(s)`, tone: n > 0 ? "gain" : "loss" };
}

/** "Change: +10 coins": green when zero or positive, red when negative. */
export function coinChange(entry: Pick<CoinEntry, "amountChange">): { text: string; tone: LineTone } {
  const n = entry.amountChange;
  return { text: `Change: ${n > 0 ? "+" : ""}${n} coins`, tone: n >= 0 ? "gain" : "loss" };
}
