process.env.TZ = "Europe/Berlin";
import { describe, expect, it } from "vitest";
import { dayMarkers, dotsFor } from "./day_markers";

const d = (day: number) => new Date(2026, 0, day);

describe("calendar day markers", () => {
  const slots = [
    { day: d(5), isBooked: false, bookingStatus: "available" },
    { day: d(6), isBooked: true, bookingStatus: "confirmed" },
    { day: d(7), isBooked: true, bookingStatus: "pending_teacher_approval" },
    { day: d(8), isBooked: true, bookingStatus: "pending_student_cancellation" },
    { day: d(9), isBooked: true, bookingStatus: "request_declined" },
    { day: d(10), isBooked: false, bookingStatus: "cancelled_by_teacher" },
    { day: d(11), isBooked: false, bookingStatus: "cancelled_by_student" },
    { day: d(12), isBooked: true, bookingStatus: "pending_teacher_approval" },
    { day: d(12), isBooked: true, bookingStatus: "pending_student_cancellation" },
  ];
  const m = dayMarkers(slots);

  it.each([
    ["2026-01-05", "a free slot", { small: "slots", large: null }],
    ["2026-01-06", "a confirmed lesson", { small: "slots", large: "booked" }],
    ["2026-01-07", "a request", { small: "slots", large: "approval" }],
    ["2026-01-08", "a cancellation request", { small: "cancellation", large: "booked" }],
    ["2026-01-09", "only a declined request (still booked)", { small: "slots", large: "booked" }],
    ["2026-01-10", "a teacher-cancelled record", { small: "slots", large: null }],
    ["2026-01-11", "a student-cancelled record", { small: "slots", large: null }],
    ["2026-01-12", "a request and a cancellation request", { small: "cancellation", large: "approval" }],
    ["2026-01-13", "nothing", { small: null, large: null }],
  ])("%s with %s", (key, _label, dots) => {
    expect(dotsFor(m, key)).toEqual(dots);
  });

  it("keys days by local midnight", () => {
    expect([
      ...dayMarkers([{ day: new Date(2026, 5, 1, 0, 0), isBooked: false, bookingStatus: "available" }]).withSlots,
    ]).toEqual(["2026-06-01"]);
  });
});
