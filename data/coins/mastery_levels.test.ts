import { describe, expect, it } from "vitest";
import {
  coinsEverEarned,
  groupCoins,
  MASTERY_LEVELS,
  masteryProgress,
  UNLINKED_MASTERY_LEVELS,
} from "./mastery_levels";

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

describe("mastery level from the coin breakdown", () => {
  it.each([
    // breakdown, total, level, next, percent
    [undefined, 0, "Novice", "Apprentice", 0],
    [{}, 0, "Novice", "Apprentice", 0],
    [{ notes: 249 }, 249, "Novice", "Apprentice", 99.6],
    [{ notes: 200, addedSongs: 50 }, 250, "Apprentice", "Initiate", 0],
    [{ masteredSongs: 300 }, 300, "Apprentice", "Initiate", 10],
    [{ masteredSongs: 4_999 }, 4_999, "Adept", "Expert", 99.96],
    [{ masteredSongs: 5_000 }, 5_000, "Expert", "Artisan", 0],
    [{ masteredSongs: 149_999 }, 149_999, "Demi-god", "Uvo-Supreme", 99.998],
    [{ masteredSongs: 150_000 }, 150_000, "Uvo-Supreme", null, 100],
    [{ masteredSongs: 1_000_000, notes: 5 }, 1_000_005, "Uvo-Supreme", null, 100],
    [{ notes: "12", lyrics: 10 }, 10, "Novice", "Apprentice", 4],
  ] as const)("%j earned → %s", (breakdown, total, level, next, percent) => {
    const t = coinsEverEarned(breakdown as Record<string, unknown> | undefined);
    expect(t).toBe(total);
    const p = masteryProgress(t);
    expect(p.level.name).toBe(level);
    expect(p.next?.name ?? null).toBe(next);
    expect(p.percent).toBeCloseTo(percent, 6);
  });

  it("keeps the level when coins are spent: 300 earned, 100 spent is Apprentice with 200 to spend", () => {
    const profile = { uvoCoins: 200, uvoCoinBreakdown: { masteredSongs: 300 } };
    expect(masteryProgress(coinsEverEarned(profile.uvoCoinBreakdown)).level.name).toBe("Apprentice");
    expect(groupCoins(profile.uvoCoins, "en-US")).toBe("200");
  });

  it("has fifteen levels, strictly rising from Novice at 0 to Uvo-Supreme at 150,000", () => {
    expect(MASTERY_LEVELS).toHaveLength(15);
    expect(MASTERY_LEVELS[0]).toEqual({ name: "Novice", minimum: 0 });
    expect(MASTERY_LEVELS[14]).toEqual({ name: "Uvo-Supreme", minimum: 150_000 });
    for (let i = 1; i < MASTERY_LEVELS.length; i++)
      expect(MASTERY_LEVELS[i].minimum).toBeGreaterThan(MASTERY_LEVELS[i - 1].minimum);
  });

  it("tops out at Expert in a six-level table", () => {
    const p = masteryProgress(7_000, MASTERY_LEVELS.slice(0, 6));
    expect([p.level.name, p.next, p.percent]).toEqual(["Expert", null, 100]);
  });

  it.each([
    [undefined, "0"],
    [null, "0"],
    [1234567, "1,234,567"],
    [NaN, "0"],
  ])("groups the balance %s as %s", (n, text) => {
    expect(groupCoins(n as number | undefined, "en-US")).toBe(text);
  });
});
