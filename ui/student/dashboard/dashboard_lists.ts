// What the Dashboard's lists keep and show: upcoming lessons, news snippets, the merged activity. Pure.

import { mergeById, type FeedEntry } from "@/data/activity/feeds";
import { startsAfter } from "@/data/lessons/slot_time";
import type { AvailabilitySlot, BookingStatus, WithId } from "@/data/types";

/** Statuses the student's upcoming-lessons query keeps. */
export const UPCOMING_STATUSES: readonly BookingStatus[] = [
  "confirmed",
  "pending_teacher_approval",
  "pending_student_cancellation",
  "request_declined",
];

export const UPCOMING_SHOWN = 3;

export type UpcomingSlot = WithId<
  Pick<AvailabilitySlot, "date" | "startTime" | "endTime" | "bookingStatus"> & Partial<AvailabilitySlot>
>;

export interface UpcomingLessons {
  /** The query's slots of the four statuses (before the date filter), in query order. */
  kept: UpcomingSlot[];
  /** Confirmed lessons still ahead and every slot of the other three statuses, first three. */
  shown: UpcomingSlot[];
}

export function selectUpcoming(slots: readonly UpcomingSlot[], now: Date): UpcomingLessons {
  const kept = slots.filter((s) => UPCOMING_STATUSES.includes(s.bookingStatus));
  const shown = kept.filter((s) => s.bookingStatus !== "confirmed" || startsAfter(s, now)).slice(0, UPCOMING_SHOWN);
  return { kept, shown };
}

/** The teacher's widget shows the first 100 characters of an item, always followed by "...". */
export function newsSnippet(content: string | null | undefined): string {
  return `${(content ?? "").slice(0, 100)}...`;
}

export const ACTIVITY_SHOWN = 15;

function millis(e: FeedEntry): number {
  const t = e.timestamp;
  return t && typeof t.toMillis === "function" ? t.toMillis() : 0;
}

/** The latest results of both activity queries, each entry once, newest first, at most 15. */
export function mergeActivity(targeted: readonly FeedEntry[], own: readonly FeedEntry[]): FeedEntry[] {
  return mergeById(targeted, own)
    .sort((a, b) => millis(b) - millis(a))
    .slice(0, ACTIVITY_SHOWN);
}
