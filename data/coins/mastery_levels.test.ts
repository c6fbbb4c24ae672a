import { describe, expect, it } from "vitest";
import { coinsEverEarned, MASTERY_LEVELS, masteryProgress, UNLINKED_MASTERY_LEVELS } from "./mastery_levels";

describe("mastery levels, all fifteen", () => {
  // Each boundary, one coin under it, and the top.
  const cases = MASTERY_LEVELS.flatMap((level, i) => {
    const rows: [number, string, string | null][] = [[level.minimum, level.name, MASTERY_LEVELS[i + 1]?.name ?? null]];
    if (i > 0) rows.push([level.minimum - 1, MASTERY_LEVELS[i - 1].name, level.name]);
    return rows;
  });
  it.each(cases)("%i coins: %s, next %s", (total, name, next) => {
    const p = masteryProgress(total);
    expect(p.level.name).toBe(name);
    expect(p.next?.name ?? null).toBe(next);
  });

  it.each([
    [0, 0],
    [250, 0],
    [500, 50],
    [749, (499 / 500) * 100],
    [150_000, 100],
    [1_000_000, 100],
  ])("%i coins: bar at %d%%", (total, percent) => {
    expect(masteryProgress(total).percent).toBeCloseTo(percent);
  });
});

describe("mastery levels, the first six", () => {
  it.each([
    [0, "Novice", "Apprentice"],
    [249, "Novice", "Apprentice"],
    [250, "Apprentice", "Initiate"],
    [4_999, "Adept", "Expert"],
    [5_000, "Expert", null],
    [150_000, "Expert", null],
  ])("%i coins: %s, next %s", (total, name, next) => {
    const p = masteryProgress(total, UNLINKED_MASTERY_LEVELS);
    expect(p.level.name).toBe(name);
    expect(p.next?.name ?? null).toBe(next);
    if (!next) expect(p.percent).toBe(100);
  });
});

describe("coins ever earned", () => {
  it.each([
    [undefined, 0],
    [{}, 0],
    [{ addSong: 10, practice: 240 }, 250],
    [{ addSong: 10, junk: "x", nan: Number.NaN }, 10],
  ])("%j sums to %i", (breakdown, total) => {
    expect(coinsEverEarned(breakdown as Record<string, unknown> | undefined)).toBe(total);
  });
});
