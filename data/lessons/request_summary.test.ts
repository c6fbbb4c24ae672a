process.env.TZ = "Europe/Berlin";
import { describe, expect, it } from "vitest";
import { summarizeRequest, type WeekOutcome } from "./request_summary";

const day = (w: number) => new Date(2026, 0, 5 + 7 * w);
const o = (kind: WeekOutcome["kind"], week: number): WeekOutcome => ({ kind, week, day: day(week) });
const R = "requested",
  P = "past-date",
  T = "past-time",
  N = "not-available",
  E = "error";

describe("request summary", () => {
  it.each([
    [
      "single, credits on",
      [o(R, 0)],
      false,
      1,
      true,
      "Request Submitted!",
      "Your lesson request has been submitted for approval. 1 credit deducted. Notes: Scales please",
      6000,
    ],
    [
      "single, credits off",
      [o(R, 0)],
      false,
      1,
      false,
      "Request Submitted!",
      "Your lesson request has been submitted for approval. Notes: Scales please",
      6000,
    ],
    [
      "single, slot gone",
      [o(N, 0)],
      false,
      1,
      true,
      "Request Failed",
      "No lesson requests could be submitted. Selected slot may no longer be available.",
      6000,
    ],
    [
      "box ticked, this week only",
      [o(R, 0)],
      true,
      1,
      true,
      "Request Submitted!",
      "1 lesson request(s) sent for approval. 1 credit(s) deducted.",
      10000,
    ],
    [
      "four weeks, all free",
      [o(R, 0), o(R, 1), o(R, 2), o(R, 3)],
      true,
      4,
      true,
      "Request Submitted!",
      "4 lesson request(s) sent for approval. 4 credit(s) deducted.",
      10000,
    ],
    [
      "weeks 2 and 4 missing",
      [o(R, 0), o(N, 1), o(R, 2), o(N, 3)],
      true,
      4,
      true,
      "Request Submitted!",
      "2 lesson request(s) sent for approval. 2 credit(s) deducted. Details: Week 2 (Jan 12): Slot not available.; Week 4 (Jan 26): Slot not available.",
      10000,
    ],
    [
      "credits off with a failed look-up",
      [o(R, 0), o(E, 1)],
      true,
      2,
      false,
      "Request Submitted!",
      "1 lesson request(s) sent for approval. Details: Week 2 (Jan 12): Error checking availability.",
      10000,
    ],
    [
      "main slot past, next week taken",
      [o(T, 0), o(R, 1)],
      true,
      2,
      true,
      "Request Submitted!",
      "1 lesson request(s) sent for approval. 1 credit(s) deducted. Details: Main slot: Skipped (past time).",
      10000,
    ],
    [
      "fewer weeks without lines",
      [o(R, 0)],
      true,
      3,
      true,
      "Request Submitted!",
      "1 lesson request(s) sent for approval. 1 credit(s) deducted. Some recurring slots were unavailable.",
      10000,
    ],
    [
      "no week free",
      [o(P, 0), o(N, 1), o(E, 2), o(N, 3)],
      true,
      4,
      true,
      "Request Failed",
      "No lesson requests could be submitted. Details: Week 1 (Jan 5): Skipped (past date). Week 2 (Jan 12): Slot not available. Week 3 (Jan 19): Error checking availability. Week 4 (Jan 26): Slot not available.",
      10000,
    ],
  ] as [string, WeekOutcome[], boolean, number, boolean, string, string, number][])(
    "%s",
    (_label, outcomes, multiWeek, weeks, creditsApply, title, description, durationMs) => {
      const s = summarizeRequest(outcomes, { multiWeek, weeks, creditsApply, note: "Scales please" });
      expect(s).toEqual({ title, description, destructive: title === "Request Failed", durationMs });
    },
  );

  it("names an empty note None", () => {
    expect(
      summarizeRequest([o(R, 0)], { multiWeek: false, weeks: 1, creditsApply: false, note: "" }).description,
    ).toMatch(/Notes: None$/);
  });
});
