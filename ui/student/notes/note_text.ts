// What a note card and a table row say about a note: the author line, the snippet, the label badges.
import { format } from "date-fns";
import type { HomeworkItem, NoteType, TimestampValue } from "@/data/types";

interface TextNote {
  type: NoteType | "goal";
  content: string;
  topicsCovered?: string[];
  homeworkItems?: HomeworkItem[];
  labels: string[];
}

export function toDate(t: TimestampValue | Date | null | undefined): Date | null {
  if (!t) return null;
  if (t instanceof Date) return t;
  return typeof (t as { toDate?: unknown }).toDate === "function" ? (t as { toDate(): Date }).toDate() : null;
}

export const capitalised = (type: string) => type.charAt(0).toUpperCase() + type.slice(1);

/** "MMM d, yyyy" of a day, or null. */
export function dayText(t: TimestampValue | Date | null | undefined): string | null {
  const d = toDate(t);
  return d ? format(d, "MMM d, yyyy") : null;
}

/** The table's Snippet column. */
export function noteSnippet(n: TextNote): string {
  const topics = n.topicsCovered ?? [];
  const items = n.homeworkItems ?? [];
  if (n.type === "lesson" && topics.length > 0) return `Topics: ${topics.join(", ").substring(0, 50)}...`;
  if ((n.type === "lesson" || n.type === "homework") && items.length > 0) {
    return `${items.filter((i) => !i.completed).length} pending homework item(s)`;
  }
  if (n.content) return `${n.content.substring(0, 50)}...`;
  return "No content.";
}

/** The labels a card shows: only names still in the label list. */
export function shownLabels(labels: readonly string[], known: ReadonlySet<string>): string[] {
  return labels.filter((l) => known.has(l));
}

/** The table's Labels column: the first two known labels, and the count of stored labels beyond two. */
export function tableLabels(labels: readonly string[], known: ReadonlySet<string>): { badges: string[]; more: number } {
  return { badges: shownLabels(labels, known).slice(0, 2), more: Math.max(0, labels.length - 2) };
}
