// When a lesson slot starts: its stored day (local midnight) at its "HH:mm" start time, in local time.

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
