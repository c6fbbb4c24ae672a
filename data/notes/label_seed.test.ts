import { describe, expect, it } from "vitest";
import { DEFAULT_LABELS, defaultLabelId, labelsToCreate, shouldSeed } from "./label_seed";

describe("default label seeding", () => {
  it("gives each default a fixed id", () => {
    expect(DEFAULT_LABELS).toEqual([
      { id: "default-homework", name: "Homework" },
      { id: "default-progress", name: "Progress" },
      { id: "default-warm-ups", name: "Warm Ups" },
      { id: "default-lesson-recap", name: "Lesson Recap" },
      { id: "default-technique", name: "Technique" },
    ]);
    expect(defaultLabelId("Warm  Ups!")).toBe("default-warm-ups-");
  });

  it.each([
    [0, false, true],
    [0, true, false],
    [1, false, false],
    [5, false, false],
  ])("with %i labels (from cache: %s) seeds: %s", (count, fromCache, want) => {
    expect(shouldSeed(count, fromCache)).toBe(want);
  });

  it.each([
    ["none exist", [], ["Homework", "Progress", "Warm Ups", "Lesson Recap", "Technique"]],
    ["another window seeded all", DEFAULT_LABELS.map((l) => l.id), []],
    ["another window is half way", ["default-homework", "default-progress"], ["Warm Ups", "Lesson Recap", "Technique"]],
    ["only unrelated ids", ["abc", "default-other"], ["Homework", "Progress", "Warm Ups", "Lesson Recap", "Technique"]],
  ])("when %s creates the missing ones", (_, existing, names) => {
    expect(labelsToCreate(new Set(existing)).map((l) => l.name)).toEqual(names);
  });
});
