import { expect, it } from "vitest";
import { LYRIC_HISTORY_CAP, appendCapped } from "./lyric_history";

it.each([
  [0, [0]],
  [3, [0, 1, 2, 3]],
  [49, Array.from({ length: 50 }, (_, i) => i)],
  [50, Array.from({ length: 50 }, (_, i) => i + 1)],
  [60, Array.from({ length: 50 }, (_, i) => i + 11)],
])("a history of %i keeps the newest 50", (n, want) => {
  const history = Array.from({ length: n }, (_, i) => i);
  expect(appendCapped(history, n)).toEqual(want);
  expect(appendCapped(history, n).length).toBeLessThanOrEqual(LYRIC_HISTORY_CAP);
});

it("starts a missing history", () => {
  expect(appendCapped(undefined, "a")).toEqual(["a"]);
});
