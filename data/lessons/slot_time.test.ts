import { describe, expect, it } from "vitest";
import { slotStart, startsAfter } from "./slot_time";

const day = (y: number, m: number, d: number) => ({ toDate: () => new Date(y, m - 1, d) });

describe("slot start", () => {
  it.each([
    { startTime: "09:30", expected: new Date(2026, 0, 5, 9, 30) },
    { startTime: "0:05", expected: new Date(2026, 0, 5, 0, 5) },
    { startTime: "23:59", expected: new Date(2026, 0, 5, 23, 59) },
    { startTime: "9.30", expected: null },
    { startTime: "", expected: null },
    { startTime: null, expected: null },
  ])("day Jan 5 at $startTime", ({ startTime, expected }) => {
    expect(slotStart({ date: day(2026, 1, 5), startTime })).toEqual(expected);
  });

  it("has no start without a day", () => {
    expect(slotStart({ date: null, startTime: "10:00" })).toBeNull();
  });

  it.each([
    { now: new Date(2026, 0, 5, 9, 29), after: true },
    { now: new Date(2026, 0, 5, 9, 30), after: false },
    { now: new Date(2026, 0, 6, 0, 0), after: false },
  ])("a 09:30 lesson starts after $now: $after", ({ now, after }) => {
    expect(startsAfter({ date: day(2026, 1, 5), startTime: "09:30" }, now)).toBe(after);
  });
});
