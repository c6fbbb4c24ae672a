process.env.TZ = "Europe/Berlin";
import { describe, expect, it, vi } from "vitest";
import { format } from "date-fns";
// The week plan is given its look-up; no backend handle is needed.
vi.mock("@/data/backend/db", () => ({ db: {} }));
import { planRequestWeeks } from "./student_booking";

const today = new Date(2026, 0, 12);
const now = new Date(2026, 0, 12, 10, 30);
const f = (d: Date) => format(d, "MMM d");

describe("the weeks of a request", () => {
  it.each([
    [
      "four free weeks",
      new Date(2026, 0, 13),
      "09:00",
      4,
      [true, true, true, true],
      [],
      ["Jan 13", "Jan 20", "Jan 27", "Feb 3"],
    ],
    [
      "weeks 2 and 4 without a slot",
      new Date(2026, 0, 13),
      "09:00",
      4,
      [true, false, true, false],
      ["not-available Jan 20", "not-available Feb 3"],
      ["Jan 13", "Jan 27"],
    ],
    ["today with the start passed", new Date(2026, 0, 12), "09:00", 2, [true, true], ["past-time Jan 12"], ["Jan 19"]],
    ["today with the start ahead", new Date(2026, 0, 12), "11:00", 1, [true], [], ["Jan 12"]],
    ["a failed look-up", new Date(2026, 0, 13), "09:00", 2, [true, "error"], ["error Jan 20"], ["Jan 13"]],
    ["a day before today", new Date(2026, 0, 5), "09:00", 2, [true, true], ["past-date Jan 5"], ["Jan 12"]],
  ] as [string, Date, string, number, (boolean | "error")[], string[], string[]][])(
    "%s",
    async (_label, day, start, weeks, free, wantOutcomes, wantCandidates) => {
      let i = 0;
      const lookUp = async () => {
        const f = free[i++];
        if (f === "error") throw new Error("offline");
        return f ? [`slot-${i}`] : [];
      };
      const r = await planRequestWeeks("t", day, start, weeks, today, now, lookUp);
      expect(r.outcomes.map((o) => `${o.kind} ${f(o.day)}`)).toEqual(wantOutcomes);
      expect(r.candidates.map((c) => f(c.day))).toEqual(wantCandidates);
    },
  );
});
