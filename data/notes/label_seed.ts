// The default labels of a notebook and when to write them. Each default has a fixed document id, so any
// number of windows (the student's and the teacher's) that find the list empty at once end with exactly the
// five defaults: the seed creates only the fixed documents that do not exist yet, in one transaction.
import { DEFAULT_NOTE_LABELS } from "../defaults";

export interface DefaultLabel {
  id: string;
  name: string;
}

/** "Warm Ups" → "default-warm-ups". */
export function defaultLabelId(name: string): string {
  return "default-" + name.toLowerCase().replace(/[^a-z0-9]+/g, "-");
}

export const DEFAULT_LABELS: readonly DefaultLabel[] = DEFAULT_NOTE_LABELS.map((name) => ({
  id: defaultLabelId(name),
  name,
}));

/** Whether a snapshot of the label list calls for the seed: only an empty list from the server does. */
export function shouldSeed(labelCount: number, fromCache = false): boolean {
  return labelCount === 0 && !fromCache;
}

/** The defaults to create, given which of their fixed ids already exist (another window's seed). */
export function labelsToCreate(existingIds: ReadonlySet<string>): DefaultLabel[] {
  return DEFAULT_LABELS.filter((l) => !existingIds.has(l.id));
}
