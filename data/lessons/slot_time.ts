// Days and times of availability slots. A slot's day is stored as local midnight; its times as "HH:mm".
// Every comparison reads the start as a wall-clock time on that day in the device's time zone.
import { format, isValid, startOfDay } from "date-fns";

/** "HH:mm" read as minutes after midnight, or null when it is not a valid time of day. */
export function minutesOf(time: string): number | null {
  const m = /^(\d{1,2}):(\d{2})$/.exec(time.trim());
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  if (h > 23 || min > 59) return null;
  return h * 60 + min;
}

/** `day` (any time of it) at the wall-clock time "HH:mm", or null for an invalid time. */
export function atTime(day: Date, time: string): Date | null {
  const minutes = minutesOf(time);
  if (minutes === null || !isValid(day)) return null;
  // Wall-clock hours and minutes, so a day whose clocks change keeps its times.
  const d = startOfDay(day);
  d.setHours(Math.floor(minutes / 60), minutes % 60, 0, 0);
  return d;
}

/** Minutes after midnight as "HH:mm". */
export function hhmm(minutes: number): string {
  return `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
}

/** "HH:mm" of a moment. */
export function timeOf(moment: Date): string {
  return format(moment, "HH:mm");
}

/** The calendar key of a day, "yyyy-MM-dd". */
export function dayKey(day: Date): string {
  return format(day, "yyyy-MM-dd");
}

/** Local midnight of the day that holds `moment`. */
export function midnight(moment: Date): Date {
  return startOfDay(moment);
}

/** Whole minutes from "HH:mm" start to "HH:mm" end (may be 0 or negative for malformed slots). */
export function lengthInMinutes(startTime: string, endTime: string): number {
  const a = minutesOf(startTime);
  const b = minutesOf(endTime);
  return a === null || b === null ? 0 : b - a;
}

/** The instant a slot starts: its start time on its day. */
export function startAt(day: Date, startTime: string): Date {
  return atTime(day, startTime) ?? startOfDay(day);
}

/** Whether a slot's start lies before `now`. */
export function startHasPassed(day: Date, startTime: string, now: Date): boolean {
  return startAt(day, startTime).getTime() < now.getTime();
}

/** Orders slots by day, then by start instant. */
export function compareSlots(a: { day: Date; startTime: string }, b: { day: Date; startTime: string }): number {
  return (
    startAt(a.day, a.startTime).getTime() - startAt(b.day, b.startTime).getTime() || a.day.getTime() - b.day.getTime()
  );
}

interface DatedSlot {
  date?: { toDate(): Date } | null;
  startTime?: string | null;
}

/** The slot's start instant, or null when the day or the start time is missing or malformed. */
export function slotStart(slot: DatedSlot): Date | null {
  const day = slot.date?.toDate();
  const m = /^(\d{1,2}):(\d{2})$/.exec(slot.startTime ?? "");
  if (!day || Number.isNaN(day.getTime()) || !m) return null;
  const start = new Date(day);
  start.setHours(Number(m[1]), Number(m[2]), 0, 0);
  return start;
}

/** Whether the slot's start lies after `now` (a slot without a readable start never does). */
export function startsAfter(slot: DatedSlot, now: Date): boolean {
  const start = slotStart(slot);
  return start !== null && start.getTime() > now.getTime();
}
