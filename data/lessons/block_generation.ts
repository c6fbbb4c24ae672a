// Cutting a block of availability into slots of one length. The remainder shorter than the length is not
// used, and a block of which any slot would overlap an existing slot (whatever its status) is refused whole.
import { atTime, hhmm, minutesOf } from "./slot_time";

export const SLOT_DURATIONS = [30, 45, 60, 90] as const;

export interface TimeSpan {
  startTime: string;
  endTime: string;
}

export type BlockResult =
  | { kind: "missing" }
  | { kind: "end-not-after-start" }
  | { kind: "duration-not-positive" }
  | { kind: "overlap"; candidate: TimeSpan }
  | { kind: "none" }
  | { kind: "slots"; slots: TimeSpan[] };

/** Whether [aStart, aEnd) and [bStart, bEnd) share any time. */
export function overlaps(aStart: Date, aEnd: Date, bStart: Date, bEnd: Date): boolean {
  return aStart.getTime() < bEnd.getTime() && aEnd.getTime() > bStart.getTime();
}

/** Whether the span on `day` overlaps any of `existing` on the same day. */
export function overlapsAny(day: Date, span: TimeSpan, existing: readonly TimeSpan[]): boolean {
  const start = atTime(day, span.startTime);
  const end = atTime(day, span.endTime);
  if (!start || !end) return false;
  return existing.some((e) => {
    const s = atTime(day, e.startTime);
    const t = atTime(day, e.endTime);
    return !!s && !!t && overlaps(start, end, s, t);
  });
}

/** The slots a block from `blockStart` to `blockEnd` ("HH:mm") on `day` gives with `duration` minutes each. */
export function generateBlock(
  day: Date | null,
  blockStart: string,
  blockEnd: string,
  duration: string,
  existing: readonly TimeSpan[],
): BlockResult {
  if (!day || !blockStart || !blockEnd || !duration) return { kind: "missing" };
  const start = minutesOf(blockStart);
  const end = minutesOf(blockEnd);
  if (start === null || end === null || end <= start) return { kind: "end-not-after-start" };
  const minutes = Number.parseInt(duration, 10);
  if (!Number.isFinite(minutes) || minutes <= 0) return { kind: "duration-not-positive" };
  const kept: TimeSpan[] = [];
  // Wall-clock minutes of the day, so the slots keep their times on a day whose clocks change.
  for (let at = start; at + minutes <= end; at += minutes) {
    const candidate = { startTime: hhmm(at), endTime: hhmm(at + minutes) };
    if (overlapsAny(day, candidate, existing)) return { kind: "overlap", candidate };
    kept.push(candidate);
  }
  return kept.length ? { kind: "slots", slots: kept } : { kind: "none" };
}
