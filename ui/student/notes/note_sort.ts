// Sorting notes by one field: a note without a value goes last in either direction; timestamps compare by
// time, texts in the locale's collation, numbers numerically, anything else by its text form.

export type SortDirection = "asc" | "desc";

export interface NoteSort<K extends string = string> {
  key: K;
  direction: SortDirection;
}

interface TimeLike {
  toMillis(): number;
}

function isTimeLike(v: unknown): v is TimeLike {
  return typeof v === "object" && v !== null && typeof (v as TimeLike).toMillis === "function";
}

function isMissing(v: unknown): boolean {
  return v === undefined || v === null;
}

/** Compares two present values; the caller applies the direction. */
export function compareValues(a: unknown, b: unknown, collator: Intl.Collator): number {
  if (isTimeLike(a) && isTimeLike(b)) return a.toMillis() - b.toMillis();
  if (a instanceof Date && b instanceof Date) return a.getTime() - b.getTime();
  if (typeof a === "number" && typeof b === "number") return a - b;
  if (typeof a === "string" && typeof b === "string") return collator.compare(a, b);
  return collator.compare(String(a), String(b));
}

/** A sorted copy of `items` by `read(item)`; missing values last whatever the direction; stable for ties. */
export function sortMissingLast<T>(
  items: readonly T[],
  read: (item: T) => unknown,
  direction: SortDirection,
  collator: Intl.Collator = new Intl.Collator(),
): T[] {
  const sign = direction === "asc" ? 1 : -1;
  return items
    .map((item, index) => ({ item, index, value: read(item) }))
    .sort((x, y) => {
      const mx = isMissing(x.value);
      const my = isMissing(y.value);
      if (mx || my) return mx === my ? x.index - y.index : mx ? 1 : -1;
      return sign * compareValues(x.value, y.value, collator) || x.index - y.index;
    })
    .map((e) => e.item);
}

/** The sort after a click on a sortable column: ascending, or descending when it is already the ascending column. */
export function nextSort<K extends string>(current: NoteSort<K>, clicked: K): NoteSort<K> {
  if (current.key === clicked && current.direction === "asc") return { key: clicked, direction: "desc" };
  return { key: clicked, direction: "asc" };
}
