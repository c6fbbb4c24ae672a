// The teacher's roster of linked students: one row per link, names sorted, narrowed by a search. Pure.

export interface RosterRow {
  id: string;
  name: string;
  email: string;
  linkedAt: Date;
}

interface LinkFields {
  studentName?: unknown;
  studentEmail?: unknown;
  linkedAt?: { toDate(): Date } | null;
}

const text = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);

/** Whether the link lacks a name or an address, so the student's profile must be read. */
export function needsProfile(link: LinkFields): boolean {
  return !text(link.studentName) || !text(link.studentEmail);
}

/** A row: the link's name and address first, then the profile's, else "N/A"; the link time, else `now`. */
export function rosterRow(
  id: string,
  link: LinkFields,
  profile: { displayName?: unknown; email?: unknown } | null,
  now: Date,
): RosterRow {
  const linkedAt = link.linkedAt && typeof link.linkedAt.toDate === "function" ? link.linkedAt.toDate() : now;
  return {
    id,
    name: text(link.studentName) ?? text(profile?.displayName) ?? "N/A",
    email: text(link.studentEmail) ?? text(profile?.email) ?? "N/A",
    linkedAt,
  };
}

/** By name, locale-aware ("N/A" sorts as the text it is). */
export function sortRoster(rows: readonly RosterRow[]): RosterRow[] {
  return [...rows].sort((a, b) => a.name.localeCompare(b.name));
}

/** The rows whose name or address holds the search text, ignoring case; all rows for an empty search. */
export function filterRoster(rows: readonly RosterRow[], search: string): RosterRow[] {
  if (!search) return [...rows];
  const q = search.toLowerCase();
  return rows.filter((r) => r.name.toLowerCase().includes(q) || r.email.toLowerCase().includes(q));
}
