process.env.TZ = "Europe/Berlin";
import { describe, expect, it } from "vitest";
import { generateBlock, type TimeSpan } from "./block_generation";

const day = new Date(2026, 2, 29); // the day clocks go forward in Berlin: wall-clock times still hold
const spans = (r: ReturnType<typeof generateBlock>) =>
  r.kind === "slots" ? r.slots.map((s) => `${s.startTime}-${s.endTime}`) : r;

describe("block generation", () => {
  it.each([
    ["09:00", "10:45", "30", ["09:00-09:30", "09:30-10:00", "10:00-10:30"]],
    ["09:00", "17:00", "90", ["09:00-10:30", "10:30-12:00", "12:00-13:30", "13:30-15:00", "15:00-16:30"]],
    ["09:00", "10:00", "45", ["09:00-09:45"]],
    ["09:00", "11:00", "60", ["09:00-10:00", "10:00-11:00"]],
    ["22:30", "23:59", "30", ["22:30-23:00", "23:00-23:30"]],
  ])("%s to %s in %s-minute slots drops the remainder", (start, end, duration, want) => {
    expect(spans(generateBlock(day, start, end, duration, []))).toEqual(want);
  });

  it.each([
    ["no date", null, "09:00", "10:00", "60", "missing"],
    ["no start", day, "", "10:00", "60", "missing"],
    ["no duration", day, "09:00", "10:00", "", "missing"],
    ["end before start", day, "10:00", "09:00", "60", "end-not-after-start"],
    ["end equal to start", day, "10:00", "10:00", "60", "end-not-after-start"],
    ["zero duration", day, "09:00", "10:00", "0", "duration-not-positive"],
    ["too short for one slot", day, "09:00", "09:20", "30", "none"],
  ] as const)("%s", (_label, d, s, e, dur, kind) => {
    expect(generateBlock(d, s, e, dur, []).kind).toBe(kind);
  });

  // An existing slot of any status blocks the time: free, requested, confirmed, pending cancellation and
  // the cancelled or declined records alike (the overlap test ignores the status).
  const statuses = [
    "available",
    "pending_teacher_approval",
    "confirmed",
    "pending_student_cancellation",
    "cancelled_by_student",
    "cancelled_by_teacher",
    "request_declined",
  ];
  it.each(statuses)("refuses the whole block when the third slot meets a %s slot", (status) => {
    const existing: (TimeSpan & { bookingStatus: string })[] = [
      { startTime: "11:30", endTime: "12:00", bookingStatus: status },
    ];
    const r = generateBlock(day, "09:00", "13:00", "60", existing);
    expect(r).toEqual({ kind: "overlap", candidate: { startTime: "11:00", endTime: "12:00" } });
  });

  it.each([
    ["ends where the block starts", { startTime: "08:00", endTime: "09:00" }, "slots"],
    ["starts where the last slot ends", { startTime: "11:00", endTime: "12:00" }, "slots"],
    ["lies in the unused remainder", { startTime: "11:10", endTime: "11:20" }, "slots"],
    ["covers one minute of the first slot", { startTime: "08:00", endTime: "09:01" }, "overlap"],
    ["lies inside the second slot", { startTime: "10:15", endTime: "10:20" }, "overlap"],
  ])("an existing slot that %s", (_label, existing, kind) => {
    expect(generateBlock(day, "09:00", "11:45", "60", [existing]).kind).toBe(kind);
  });
});
