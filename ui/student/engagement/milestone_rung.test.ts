import { describe, expect, it } from "vitest";
import { baseRung, BURST_THROTTLE_MS, oncePerIdRung } from "./milestone_rung";
import { momentKind } from "./moments";

describe("baseRung", () => {
  // dial, reduced motion, accent → rung
  it.each([
    [0, false, false, 0],
    [0, false, true, 0],
    [3, true, true, 0],
    [1, true, false, 0],
    [1, false, false, 1],
    [1, false, true, 1],
    [2, false, false, 1],
    [2, false, true, 2],
    [3, false, true, 2],
    [3, false, false, 1],
  ] as const)("dial %i, reduced motion %s, accent %s → %i", (dial, reduced, accent, rung) => {
    expect(baseRung(dial, reduced, accent)).toBe(rung);
  });

  it("takes the accent of the kind when the milestone names none", () => {
    expect(baseRung(3, false, momentKind("exceptional-recognised").accent)).toBe(2);
    expect(baseRung(3, false, momentKind("time-saved").accent)).toBe(1);
  });

  it("refuses an unknown kind", () => {
    expect(() => momentKind("made-up")).toThrow('[amp] unknown MOMENT_KIND "made-up"');
  });
});

describe("oncePerIdRung", () => {
  const now = 100_000;
  // rung, already celebrated, last burst (ms before now, null = never) → rung
  it.each([
    [2, false, null, 2],
    [2, false, BURST_THROTTLE_MS + 1, 2],
    [2, false, BURST_THROTTLE_MS, 2],
    [2, false, BURST_THROTTLE_MS - 1, 1],
    [2, false, 0, 1],
    [1, false, 0, 1],
    [2, true, null, 0],
    [1, true, null, 0],
    [0, false, null, 0],
  ] as const)("rung %i, celebrated before %s, last burst %s ms ago → %i", (rung, seen, ago, want) => {
    expect(oncePerIdRung(rung, seen, ago === null ? null : now - ago, now)).toBe(want);
  });
});
