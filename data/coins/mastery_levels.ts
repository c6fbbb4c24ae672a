// Mastery levels: named by the total of coins ever earned (the sum of the coin breakdown), never by the
// spendable balance, so spending coins never lowers a level.

export interface MasteryLevel {
  name: string;
  minimum: number;
}

/** All fifteen levels, lowest first. */
export const MASTERY_LEVELS: readonly MasteryLevel[] = [
  { name: "Novice", minimum: 0 },
  { name: "Apprentice", minimum: 250 },
  { name: "Initiate", minimum: 750 },
  { name: "Journeyman", minimum: 1_500 },
  { name: "Adept", minimum: 2_500 },
  { name: "Expert", minimum: 5_000 },
  { name: "Artisan", minimum: 7_500 },
  { name: "Master", minimum: 10_000 },
  { name: "Virtuoso", minimum: 15_000 },
  { name: "Prodigy", minimum: 25_000 },
  { name: "Maestro", minimum: 40_000 },
  { name: "Legend", minimum: 60_000 },
  { name: "Icon", minimum: 80_000 },
  { name: "Demi-god", minimum: 100_000 },
  { name: "Uvo-Supreme", minimum: 150_000 },
];

/** The first six levels: a student without a teacher tops out at "Expert". */
export const UNLINKED_MASTERY_LEVELS: readonly MasteryLevel[] = MASTERY_LEVELS.slice(0, 6);

/** The total of coins ever earned: the sum of the breakdown's numeric values. */
export function coinsEverEarned(breakdown: Record<string, unknown> | null | undefined): number {
  if (!breakdown) return 0;
  return Object.values(breakdown).reduce<number>(
    (sum, v) => (typeof v === "number" && Number.isFinite(v) ? sum + v : sum),
    0,
  );
}

export interface MasteryProgress {
  total: number;
  level: MasteryLevel;
  /** The next level, or null at the top. */
  next: MasteryLevel | null;
  /** Progress from this level's minimum to the next one's, 0 to 100 (100 at the top). */
  percent: number;
}

/** Where `total` stands in `levels` (lowest first). */
export function masteryProgress(total: number, levels: readonly MasteryLevel[] = MASTERY_LEVELS): MasteryProgress {
  let index = 0;
  for (let i = 0; i < levels.length; i++) if (total >= levels[i].minimum) index = i;
  const level = levels[index];
  const next = levels[index + 1] ?? null;
  if (!next) return { total, level, next, percent: 100 };
  const percent = ((total - level.minimum) / (next.minimum - level.minimum)) * 100;
  return { total, level, next, percent: Math.max(0, Math.min(100, percent)) };
}

/** A whole number grouped by the locale (0 for anything that is not a number). */
export function groupCoins(n: number | null | undefined, locale?: string): string {
  return (typeof n === "number" && Number.isFinite(n) ? n : 0).toLocaleString(locale);
}
