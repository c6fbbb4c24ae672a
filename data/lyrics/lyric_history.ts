// The lyric search history in the profile: a new search is appended and the history cut to the newest
// LYRIC_HISTORY_CAP entries in one transaction, so it never outgrows the profile document.

import { doc, runTransaction, type Firestore } from "@/backend/sdk/firestore";
import type { LyricSearchEntry } from "@/data/types";

export const LYRIC_HISTORY_CAP = 50;

/** The stored history after adding `entry`: oldest first, the newest `cap` entries only. */
export function appendCapped<T>(history: readonly T[] | undefined, entry: T, cap = LYRIC_HISTORY_CAP): T[] {
  return [...(history ?? []), entry].slice(-cap);
}

/** Adds one search to `users/{uid}.lyricSearchHistory`. */
export async function addLyricSearch(db: Firestore, uid: string, entry: LyricSearchEntry): Promise<void> {
  const ref = doc(db, `users/${uid}`);
  await runTransaction(db, async (tx) => {
    const snap = await tx.get(ref);
    const stored = snap.data()?.lyricSearchHistory;
    tx.update(ref, { lyricSearchHistory: appendCapped(Array.isArray(stored) ? stored : [], entry) });
  });
}
