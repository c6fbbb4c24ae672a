import { describe, expect, it } from "vitest";
import { checklistProgress, completionStep } from "./checklist_logic";

describe("checklistProgress", () => {
  it.each([
    [[], 0, 0, false],
    [[false], 0, 1, false],
    [[true, false], 1, 2, false],
    [[true, true], 2, 2, true],
  ] as const)("%j → %i/%i complete %s", (done, count, total, complete) => {
    expect(checklistProgress(done.map((d) => ({ done: d })))).toEqual({ done: count, total, complete });
  });
});

describe("completionStep", () => {
  it("calls once per completion and re-arms when the list becomes incomplete", () => {
    // Observations of `complete` over time and whether on-complete is called at each.
    const seq = [false, true, true, false, false, true, true];
    const want = [false, true, false, false, false, true, false];
    let armed = true;
    const calls = seq.map((complete) => {
      const step = completionStep(armed, complete);
      armed = step.armed;
      return step.call;
    });
    expect(calls).toEqual(want);
  });

  it("calls on a fresh mount of a complete list", () => {
    expect(completionStep(true, true)).toEqual({ call: true, armed: false });
  });
});
