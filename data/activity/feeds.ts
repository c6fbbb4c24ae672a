// The teacher's and the administrator's activity feeds: how entries are merged, filtered, sorted and
// queried, how action types read, and how the backend's missing-index error is recognised. Pure.

import type { ActivityLogEntry } from "../types";
import { ActionTypes } from "./action_types";

export type FeedSort = "newest" | "oldest";
export type FeedEntry = ActivityLogEntry & { id: string };

/** Entries read per query of either feed. */
export const FEED_QUERY_LIMIT = 50;
/** Entries the teacher's feed shows. */
export const TEACHER_FEED_SHOWN = 25;

function millis(entry: FeedEntry): number {
  const t = entry.timestamp;
  return t && typeof t.toMillis === "function" ? t.toMillis() : 0;
}

/** The entries of several queries, each entry once (by document id). */
export function mergeById(...lists: readonly (readonly FeedEntry[])[]): FeedEntry[] {
  const seen = new Map<string, FeedEntry>();
  for (const list of lists) for (const e of list) if (!seen.has(e.id)) seen.set(e.id, e);
  return [...seen.values()];
}

/**
 * The teacher's feed: the two query results merged, narrowed to one student ("all" keeps every entry: the
 * student acted or was the target), sorted by time (none counts as zero) and cut to the first 25.
 */
export function teacherFeed(
  targeted: readonly FeedEntry[],
  own: readonly FeedEntry[],
  studentUid: string,
  sort: FeedSort,
): FeedEntry[] {
  const merged = mergeById(targeted, own).filter(
    (e) => studentUid === "all" || e.actorUid === studentUid || e.targetStudentUid === studentUid,
  );
  merged.sort((a, b) => (sort === "newest" ? millis(b) - millis(a) : millis(a) - millis(b)));
  return merged.slice(0, TEACHER_FEED_SHOWN);
}

export interface AdminFilters {
  teacherUid: string;
  studentUid: string;
  actionType: string;
}

/** The equality filters of the administrator's query: a chosen teacher overrides a chosen student. */
export function adminQueryFilters(f: AdminFilters): { field: "actorUid" | "actionType"; value: string }[] {
  const out: { field: "actorUid" | "actionType"; value: string }[] = [];
  if (f.teacherUid !== "all") out.push({ field: "actorUid", value: f.teacherUid });
  else if (f.studentUid !== "all") out.push({ field: "actorUid", value: f.studentUid });
  if (f.actionType !== "all") out.push({ field: "actionType", value: f.actionType });
  return out;
}

/** Every action type the administrator can filter by, in the order offered. */
export const ADMIN_ACTION_TYPES: readonly string[] = Object.values(ActionTypes);

/** "STUDENT_ADDED_SONG" → "student added song". */
export function actionTypeWords(type: string): string {
  return type.toLowerCase().replace(/_/g, " ");
}

/** "STUDENT_ADDED_SONG" → "Student Added Song". */
export function actionTypeTitle(type: string): string {
  return actionTypeWords(type).replace(/\b\w/g, (c) => c.toUpperCase());
}

/** Is `error` the backend's missing-index failure? */
export function isMissingIndexError(error: unknown): boolean {
  const e = error as { code?: unknown; message?: unknown } | null;
  if (!e || typeof e !== "object") return false;
  const code = String(e.code ?? "");
  return (
    (code === "failed-precondition" || code === "firestore/failed-precondition") &&
    /index/i.test(String(e.message ?? ""))
  );
}

/** The index-creation link of a missing-index message: the text after "Visit " up to the next blank. */
export function indexLinkOf(error: unknown): string | null {
  const message = String((error as { message?: unknown } | null)?.message ?? "");
  const m = /Visit (\S+)/.exec(message);
  return m ? m[1] : null;
}

export const HYPHEN_LINE = "-".repeat(82);

/** A filter list's entry name: the name, then the part of the address before "@" (else six uid characters). */
export function userFilterLabel(user: { uid: string; displayName?: string | null; email?: string | null }): string {
  const name = user.displayName || user.email || user.uid;
  const hint = user.email ? user.email.split("@")[0] : user.uid.slice(0, 6);
  return `${name} (${hint})`;
}

/** A student of the teacher's filter list: the link's name, else the profile's, else "Student (<6 chars>)". */
export function linkedStudentName(uid: string, linkName?: string | null, profileName?: string | null): string {
  return linkName || profileName || `Student (${uid.slice(0, 6)})`;
}

/** Sorts by name, locale-aware. */
export function byName<T extends { name: string }>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => a.name.localeCompare(b.name));
}
