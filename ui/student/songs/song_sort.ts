// The song table's sort: missing values last in either direction.

export type SongSortKey = "title" | "artist" | "status" | "score" | "updatedAt";
export type SortDirection = "asc" | "desc";

export interface SortState {
  key: SongSortKey;
  direction: SortDirection;
}

export const INITIAL_SORT: SortState = { key: "updatedAt", direction: "desc" };

/** A header click: the current ascending column turns descending; any other click sorts ascending. */
export function nextSort(current: SortState, key: SongSortKey): SortState {
  if (current.key === key && current.direction === "asc") return { key, direction: "desc" };
  return { key, direction: "asc" };
}

function missing(v: unknown): boolean {
  return v === null || v === undefined;
}

/** Compares two values of one column; a missing value sorts after every present one whatever the direction. */
export function compareValues(a: unknown, b: unknown, direction: SortDirection): number {
  if (missing(a) && missing(b)) return 0;
  if (missing(a)) return 1;
  if (missing(b)) return -1;
  let c: number;
  if (typeof a === "string" && typeof b === "string") c = a.localeCompare(b);
  else if (a instanceof Date && b instanceof Date) c = a.getTime() - b.getTime();
  else if (typeof a === "number" && typeof b === "number") c = a - b;
  else c = String(a).localeCompare(String(b));
  return direction === "asc" ? c : -c;
}

/** A sorted copy of `songs`. */
export function sortSongs<T extends Partial<Record<SongSortKey, unknown>>>(songs: readonly T[], sort: SortState): T[] {
  return [...songs].sort((x, y) => compareValues(x[sort.key], y[sort.key], sort.direction));
}
