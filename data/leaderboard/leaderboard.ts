// The studio leaderboard: which linked students are listed, under what name, in what order, and how their
// coin breakdown is shown.

export interface BreakdownSlice {
  /** The category made readable ("masteredSongs" → "Mastered Songs"). */
  name: string;
  value: number;
  colour: string;
}

export interface LeaderboardEntry {
  uid: string;
  name: string;
  totalCoins: number;
  breakdown: BreakdownSlice[];
  photoURL: string | null;
}

const SLICE_COLOURS: Record<string, string> = {
  masteredSongs: "#8884d8",
  addedSongs: "#82ca9d",
  startedSongs: "#ffc658",
  resources: "#ff8042",
  notes: "#00C49F",
  lyrics: "#0088FE",
};
const OTHER_COLOUR = "#CCCCCC";

/** The colour of a breakdown category's slice. */
export function sliceColour(category: string): string {
  return Object.prototype.hasOwnProperty.call(SLICE_COLOURS, category) ? SLICE_COLOURS[category] : OTHER_COLOUR;
}

/** A category key made readable: a space before every capital letter, the first letter upper-cased. */
export function readableCategory(key: string): string {
  const spaced = key.replace(/([A-Z])/g, " $1");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

/** The name a student is listed under: `firstName`, else the first word of `displayName`, else "Student". */
export function leaderboardName(profile: Record<string, unknown>): string {
  const first = typeof profile.firstName === "string" ? profile.firstName.trim() : "";
  if (first) return first;
  const display = typeof profile.displayName === "string" ? profile.displayName.trim() : "";
  if (display) return display.split(/\s+/)[0];
  return "Student";
}

function coinNumber(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

/** Whether a linked account is on the charts: a student who opted in (exactly true). */
export function isListed(profile: Record<string, unknown> | null | undefined): boolean {
  if (!profile || profile.role !== "student") return false;
  const prefs = profile.preferences as Record<string, unknown> | undefined;
  return prefs?.showOnLeaderboard === true;
}

/**
 * The leaderboard from the linked students' profiles, given in the order of their link documents (null for a
 * profile that is missing): opted-in students only, highest coins first, equal coins in link order.
 */
export function buildLeaderboard(
  linked: { uid: string; profile: Record<string, unknown> | null }[],
): LeaderboardEntry[] {
  const entries: LeaderboardEntry[] = [];
  for (const { uid, profile } of linked) {
    if (!isListed(profile)) continue;
    const p = profile as Record<string, unknown>;
    const raw = (p.uvoCoinBreakdown && typeof p.uvoCoinBreakdown === "object" ? p.uvoCoinBreakdown : {}) as Record<
      string,
      unknown
    >;
    entries.push({
      uid,
      name: leaderboardName(p),
      totalCoins: coinNumber(p.uvoCoins),
      breakdown: Object.entries(raw).map(([key, value]) => ({
        name: readableCategory(key),
        value: coinNumber(value),
        colour: sliceColour(key),
      })),
      photoURL: typeof p.photoURL === "string" ? p.photoURL : null,
    });
  }
  // Array.prototype.sort is stable: equal totals keep the link order.
  return entries.sort((a, b) => b.totalCoins - a.totalCoins);
}
