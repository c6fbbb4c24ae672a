// The teacher calendar's four kinds of day marker, from the teacher's slots dated today or later.
import { dayKey } from "./slot_time";

export interface MarkerSlot {
  day: Date;
  isBooked: boolean;
  bookingStatus: string;
}

export interface DayMarkers {
  /** Days holding any slot. */
  withSlots: Set<string>;
  /** Days holding a booked slot (requests, lessons and declined requests keep `isBooked`). */
  withBookings: Set<string>;
  /** Days with a student's cancellation request. */
  withPendingCancellations: Set<string>;
  /** Days with a request waiting for the teacher. */
  awaitingApproval: Set<string>;
}

export function dayMarkers(slots: readonly MarkerSlot[]): DayMarkers {
  const m: DayMarkers = {
    withSlots: new Set(),
    withBookings: new Set(),
    withPendingCancellations: new Set(),
    awaitingApproval: new Set(),
  };
  for (const s of slots) {
    const key = dayKey(s.day);
    m.withSlots.add(key);
    if (s.isBooked) m.withBookings.add(key);
    if (s.bookingStatus === "pending_student_cancellation") m.withPendingCancellations.add(key);
    if (s.bookingStatus === "pending_teacher_approval") m.awaitingApproval.add(key);
  }
  return m;
}

/** The two dots a day shows: the small one (slots, or a pending cancellation instead) and the large one. */
export function dotsFor(
  markers: DayMarkers,
  key: string,
): { small: "slots" | "cancellation" | null; large: "booked" | "approval" | null } {
  const small = markers.withPendingCancellations.has(key)
    ? "cancellation"
    : markers.withSlots.has(key)
      ? "slots"
      : null;
  const large = markers.awaitingApproval.has(key) ? "approval" : markers.withBookings.has(key) ? "booked" : null;
  return { small, large };
}
