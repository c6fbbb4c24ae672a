// Which resources the library shows, and in what order: the union of the shared and own private lists,
// then the favourites filter, the teachers-only rule for students, the selected labels, the search text and
// the sort column.

import type { Role } from "@/data/types";
import type { ResourceItem } from "./resource_item";

/** The library: the shared approved list and the own private list, one entry per id (first wins). */
export function libraryOf(shared: readonly ResourceItem[], ownPrivate: readonly ResourceItem[]): ResourceItem[] {
  const seen = new Set<string>();
  const out: ResourceItem[] = [];
  for (const r of [...shared, ...ownPrivate]) {
    if (r.isArchived || seen.has(r.id)) continue;
    seen.add(r.id);
    out.push(r);
  }
  return out;
}

export type SortKey = "submittedAt" | "title" | "labels";
export interface SortOrder {
  key: SortKey;
  direction: "asc" | "desc";
}
export const INITIAL_SORT: SortOrder = { key: "submittedAt", direction: "desc" };

export interface ViewFilters {
  role: Role;
  uid: string;
  favoritesOnly: boolean;
  favoriteIds: readonly string[];
  showFromStudents: boolean;
  selectedLabels: readonly string[];
  search: string;
  sort: SortOrder;
}

/** True when the teachers-only rule applies: a student with "Show from students" off. */
export function teachersOnly(f: Pick<ViewFilters, "role" | "showFromStudents">): boolean {
  return f.role === "student" && !f.showFromStudents;
}

function sortValue(r: ResourceItem, key: SortKey): number | string | null {
  if (key === "submittedAt") {
    const t = r.submittedAt;
    return t && typeof t.toMillis === "function" ? t.toMillis() : null;
  }
  if (key === "title") return r.title ? r.title : null;
  return r.labels && r.labels.length > 0 ? r.labels.join(", ") : null;
}

/** Compares by the sort column; a resource without a value sorts last in either direction. */
export function compareResources(a: ResourceItem, b: ResourceItem, sort: SortOrder): number {
  const va = sortValue(a, sort.key);
  const vb = sortValue(b, sort.key);
  if (va === null || vb === null) return va === null ? (vb === null ? 0 : 1) : -1;
  const base = typeof va === "number" && typeof vb === "number" ? va - vb : String(va).localeCompare(String(vb));
  return sort.direction === "asc" ? base : -base;
}

export function displayedResources(library: readonly ResourceItem[], f: ViewFilters): ResourceItem[] {
  const favourites = new Set(f.favoriteIds);
  const needle = f.search.trim().toLowerCase();
  return library
    .filter((r) => !f.favoritesOnly || favourites.has(r.id))
    .filter((r) => !teachersOnly(f) || r.submitterRole === "teacher" || (r.isPrivate && r.submittedByUid === f.uid))
    .filter((r) => f.selectedLabels.every((l) => (r.labels ?? []).some((own) => own.toLowerCase() === l)))
    .filter((r) => {
      if (!needle) return true;
      const texts = [r.title, r.description, r.fileName ?? "", ...(r.labels ?? [])];
      return texts.some((t) => (t ?? "").toLowerCase().includes(needle));
    })
    .sort((a, b) => compareResources(a, b, f.sort));
}

/** The empty text to show: the filters' "No Resources Found" or the empty state of an empty library. */
export function emptyKind(f: ViewFilters): "no-match" | "empty" {
  return f.search.trim() !== "" || f.selectedLabels.length > 0 || teachersOnly(f) ? "no-match" : "empty";
}

/** The next sort order after a click on a table header. */
export function nextSort(current: SortOrder, key: SortKey): SortOrder {
  if (current.key === key && current.direction === "asc") return { key, direction: "desc" };
  return { key, direction: "asc" };
}
