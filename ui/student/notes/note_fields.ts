// The note dialog's text handling: topics split at commas, homework items, and the checks on submit.
import { NOTE_CONTENT_MAX, NOTE_TITLE_MAX, NOTE_TOPICS_MAX } from "@/data/defaults";
import type { HomeworkItem } from "@/data/types";

export const HOMEWORK_ITEM_MAX = 50;

/** The topics typed in the field: split at commas, each part trimmed, empty parts dropped. */
export function parseTopics(text: string): string[] {
  return text
    .split(",")
    .map((t) => t.trim())
    .filter((t) => t !== "");
}

/** The first failed check of a submitted note, as the alert says it, or null when it may be saved. */
export function noteSubmitProblem(title: string, content: string, topicsText: string): string | null {
  if (title.length > NOTE_TITLE_MAX) return "Title cannot be longer than 50 characters.";
  if (content.length > NOTE_CONTENT_MAX) return "Content cannot be longer than 2000 characters.";
  if (topicsText.length > NOTE_TOPICS_MAX) return "Topics Covered cannot be longer than 500 characters.";
  return null;
}

export type HomeworkAdd = { item: HomeworkItem } | { problem: string } | { ignored: true };

/** Adding a typed homework item: trimmed; blank adds nothing; longer than 50 characters is refused. */
export function newHomeworkItem(text: string, nowMillis: number): HomeworkAdd {
  const trimmed = text.trim();
  if (!trimmed) return { ignored: true };
  if (trimmed.length > HOMEWORK_ITEM_MAX)
    return { problem: "A single homework item cannot be longer than 50 characters." };
  return { item: { id: String(nowMillis), text: trimmed, completed: false } };
}

/** The items with one item's `completed` flipped. */
export function toggleHomeworkItem(items: readonly HomeworkItem[], id: string): HomeworkItem[] {
  return items.map((i) => (i.id === id ? { ...i, completed: !i.completed } : i));
}
