import { describe, expect, it } from "vitest";
import { coinEventForStatusChange } from "./coin_events";

const S = ["To Learn", "Learning", "Priority", "Mastered"] as const;

describe("coinEventForStatusChange", () => {
  // Every move between the four statuses: old → new → event.
  const want: Record<string, string | null> = {
    "To Learn>Learning": "startSong",
    "To Learn>Priority": "startSong",
    "To Learn>Mastered": "masterSong",
    "Learning>To Learn": null,
    "Learning>Priority": null,
    "Learning>Mastered": "masterSong",
    "Priority>To Learn": null,
    "Priority>Learning": null,
    "Priority>Mastered": "masterSong",
    "Mastered>To Learn": null,
    "Mastered>Learning": null,
    "Mastered>Priority": null,
  };
  const cases = S.flatMap((from) =>
    S.filter((to) => to !== from).map((to) => [from, to, want[`${from}>${to}`]] as const),
  );
  it.each(cases)("%s → %s sends %s", (from, to, event) => {
    expect(coinEventForStatusChange(from, to)).toBe(event);
  });

  it("sends nothing for an edit that keeps the status", () => {
    for (const s of S) expect(coinEventForStatusChange(s, s)).toBeNull();
  });
});
