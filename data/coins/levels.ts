// Mastery levels: reached by the total of coins ever earned (the sum of the coin breakdown), never by the
// spendable balance.

export interface MasteryLevel {
  name: string;
  /** Coins earned in total to reach the level. */
  minCoins: number;
}

/** Every level, lowest first. */
export const MASTERY_LEVELS: readonly MasteryLevel[] = [
  { name: "Novice", minCoins: 0 },
  { name: "Apprentice", minCoins: 250 },
  { name: "Initiate", minCoins: 750 },
  { name: "Journeyman", minCoins: 1_500 },
  { name: "Adept", minCoins: 2_500 },
  { name: "Expert", minCoins: 5_000 },
  { name: "Artisan", minCoins: 7_500 },
  { name: "Master", minCoins: 10_000 },
  { name: "Virtuoso", minCoins: 15_000 },
  { name: "Prodigy", minCoins: 25_000 },
  { name: "Maestro", minCoins: 40_000 },
  { name: "Legend", minCoins: 60_000 },
  { name: "Icon", minCoins: 80_000 },
  { name: "Demi-god", minCoins: 100_000 },
  { name: "Uvo-Supreme", minCoins: 150_000 },
];

export interface LevelProgress {
  total: number;
  current: MasteryLevel;
  /** The level after the current one; null at the top level. */
  next: MasteryLevel | null;
  /** 0 to 100; 100 at the top level. */
  percent: number;
}

/** Coins earned in total: the sum of the breakdown's values (0 when absent; values that are not numbers count 0). */
export function totalEarned(breakdown: Record<string, unknown> | null | undefined): number {
  if (!breakdown) return 0;
  let total = 0;
  for (const v of Object.values(breakdown)) if (typeof v === "number" && Number.isFinite(v)) total += v;
  return total;
}

/** The level of `total` coins earned and the way to the next, within `levels` (all fifteen by default). */
export function levelProgress(total: number, levels: readonly MasteryLevel[] = MASTERY_LEVELS): LevelProgress {
  let index = 0;
  for (let i = 0; i < levels.length; i++) if (levels[i].minCoins <= total) index = i;
  const current = levels[index];
  const next = index + 1 < levels.length ? levels[index + 1] : null;
  const percent = next
    ? Math.min(100, Math.max(0, ((total - current.minCoins) / (next.minCoins - current.minCoins)) * 100))
    : 100;
  return { total, current, next, percent };
}

/** A whole number grouped by the locale (0 for anything that is not a number). */
export function groupCoins(n: number | null | undefined, locale?: string): string {
  return (typeof n === "number" && Number.isFinite(n) ? n : 0).toLocaleString(locale);
}
