import { describe, expect, it } from "vitest";
import type { FeedEntry } from "@/data/activity/feeds";
import type { BookingStatus } from "@/data/types";
import { mergeActivity, newsSnippet, selectUpcoming, type UpcomingSlot } from "./dashboard_lists";

const day = (y: number, m: number, d: number) => {
  const date = new Date(y, m - 1, d);
  return { seconds: date.getTime() / 1000, nanoseconds: 0, toDate: () => date, toMillis: () => date.getTime() };
};
const slot = (id: string, status: BookingStatus, d: number, start = "10:00"): UpcomingSlot => ({
  id,
  bookingStatus: status,
  date: day(2026, 3, d),
  startTime: start,
  endTime: "11:00",
});
// "Now" is 10 March 2026, 12:00 local time.
const NOW = new Date(2026, 2, 10, 12, 0);

describe("upcoming lessons", () => {
  it.each([
    { name: "a past confirmed lesson is dropped", slots: [slot("a", "confirmed", 9)], kept: ["a"], shown: [] },
    {
      name: "confirmed earlier today is dropped",
      slots: [slot("a", "confirmed", 10, "11:59")],
      kept: ["a"],
      shown: [],
    },
    { name: "confirmed later today stays", slots: [slot("a", "confirmed", 10, "12:01")], kept: ["a"], shown: ["a"] },
    {
      name: "declined, pending and pending cancellation of any date stay",
      slots: [
        slot("d", "request_declined", 1),
        slot("p", "pending_teacher_approval", 2),
        slot("c", "pending_student_cancellation", 3),
      ],
      kept: ["d", "p", "c"],
      shown: ["d", "p", "c"],
    },
    {
      name: "other statuses are not kept",
      slots: [slot("x", "available", 20), slot("y", "cancelled_by_teacher", 20), slot("z", "cancelled_by_student", 20)],
      kept: [],
      shown: [],
    },
    {
      name: "first three in query order",
      slots: [
        slot("old", "request_declined", 1),
        slot("a", "confirmed", 11),
        slot("b", "confirmed", 12),
        slot("c", "confirmed", 13),
      ],
      kept: ["old", "a", "b", "c"],
      shown: ["old", "a", "b"],
    },
  ])("$name", ({ slots, kept, shown }) => {
    const r = selectUpcoming(slots, NOW);
    expect(r.kept.map((s) => s.id)).toEqual(kept);
    expect(r.shown.map((s) => s.id)).toEqual(shown);
  });
});

describe("news snippet", () => {
  it.each([
    ["", "..."],
    ["Recital on Friday", "Recital on Friday..."],
    ["x".repeat(100), `${"x".repeat(100)}...`],
    ["y".repeat(101), `${"y".repeat(100)}...`],
    [undefined, "..."],
  ])("%j", (content, snippet) => {
    expect(newsSnippet(content)).toBe(snippet);
  });
});

describe("activity merge", () => {
  const at = (ms: number) => ({ seconds: ms / 1000, nanoseconds: 0, toDate: () => new Date(ms), toMillis: () => ms });
  const entry = (id: string, ms: number | null): FeedEntry =>
    ({
      id,
      actorUid: "a",
      actorName: "A",
      actionType: "X",
      details: {},
      timestamp: ms === null ? null : at(ms),
    }) as FeedEntry;

  it("takes each entry once, newest first", () => {
    const merged = mergeActivity([entry("a", 3), entry("b", 1)], [entry("a", 3), entry("c", 2), entry("d", null)]);
    expect(merged.map((e) => e.id)).toEqual(["a", "c", "b", "d"]);
  });

  it("keeps the newest fifteen of both lists", () => {
    const targeted = Array.from({ length: 10 }, (_, i) => entry(`t${i}`, 100 + i * 2));
    const own = Array.from({ length: 10 }, (_, i) => entry(`o${i}`, 101 + i * 2));
    const merged = mergeActivity(targeted, own);
    expect(merged).toHaveLength(15);
    expect(merged[0].id).toBe("o9");
    expect(merged[14].id).toBe("o2");
  });

  it("is empty when both are", () => {
    expect(mergeActivity([], [])).toEqual([]);
  });
});
