// A note as the screens hold it, and the fields a save writes.
import type { HomeworkItem, Note, NoteType, TimestampValue } from "../types";

export interface NoteItem extends Omit<Note, "isStarred"> {
  id: string;
  isStarred: boolean;
}

export interface LabelItem {
  id: string;
  name: string;
}

/** What the note dialog hands to a save. */
export interface NoteFormValues {
  title: string;
  content: string;
  type: NoteType;
  labels: string[];
  isPrivate: boolean;
  /** Lesson notes: the picked day (local midnight), or null. */
  date: Date | null;
  topicsCovered: string[];
  homeworkItems: HomeworkItem[];
}

const str = (v: unknown, fallback = "") => (typeof v === "string" ? v : fallback);
const strings = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

/** A stored note, with the fall-backs readers use for missing fields (`isStarred` false). */
export function noteFromDoc(id: string, d: Record<string, unknown>): NoteItem {
  return {
    id,
    title: str(d.title),
    content: str(d.content),
    type: str(d.type, "general") as NoteItem["type"],
    labels: strings(d.labels),
    isPrivate: d.isPrivate === true,
    authorUid: str(d.authorUid),
    authorName: str(d.authorName),
    studentUid: str(d.studentUid),
    isArchived: d.isArchived === true,
    isStarred: d.isStarred === true,
    date: (d.date ?? null) as TimestampValue | null,
    topicsCovered: Array.isArray(d.topicsCovered) ? strings(d.topicsCovered) : undefined,
    homeworkItems: Array.isArray(d.homeworkItems) ? (d.homeworkItems as HomeworkItem[]) : undefined,
    createdAt: (d.createdAt ?? null) as TimestampValue,
    updatedAt: (d.updatedAt ?? null) as TimestampValue,
  };
}

/** Goal notes exist in the same collection but are never listed. */
export const isListedType = (n: Pick<Note, "type">) => n.type !== "goal";

/** The type-dependent fields of a save: lesson notes carry date, topics and homework; homework notes homework. */
export function typeFields(v: NoteFormValues): Record<string, unknown> {
  if (v.type === "lesson") return { date: v.date, topicsCovered: v.topicsCovered, homeworkItems: v.homeworkItems };
  if (v.type === "homework") return { homeworkItems: v.homeworkItems };
  return {};
}
