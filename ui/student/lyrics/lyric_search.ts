// One lyric search as pure steps: the form's checks, the lookup with its failure texts, then the coin award
// and the history entry written together. The screen shows what the outcome says.

import type { LyricSearchEntry, TimestampValue } from "@/data/types";

export const TITLE_REQUIRED = "Song title is required.";
export const TITLE_BLANK = "Song title cannot be empty.";
export const NOT_FOUND = "No lyrics found for this song.";
export const LOOKUP_FAILED =
  "An unexpected error occurred while fetching lyrics. The AI model may be temporarily unavailable. Please try again later.";

export interface LyricsAnswer {
  songTitle?: string;
  artistName?: string | null;
  lyrics?: string | null;
}

export interface LyricSearchDeps {
  fetchLyrics: (request: { songTitle: string; artistName: string }) => Promise<LyricsAnswer | null | undefined>;
  earnCoins: (event: "lyricSearch", subject: string) => Promise<unknown>;
  addHistory: (entry: LyricSearchEntry) => Promise<void>;
  refreshProfile: () => Promise<void>;
  now: () => TimestampValue;
}

export type LyricSearchOutcome =
  { ok: false; message: string } | { ok: true; entry: LyricSearchEntry; coinsAwarded: boolean; saved: boolean };

/** The message under the title field, or null. */
export function titleFieldError(title: string): string | null {
  return title.length === 0 ? TITLE_REQUIRED : null;
}

function messageOf(error: unknown): string {
  const message =
    error instanceof Error
      ? error.message
      : typeof error === "object" && error
        ? (error as { message?: unknown }).message
        : undefined;
  return typeof message === "string" && message.trim() !== "" ? message : LOOKUP_FAILED;
}

export async function runLyricSearch(
  songTitle: string,
  artistName: string,
  deps: LyricSearchDeps,
): Promise<LyricSearchOutcome> {
  const title = songTitle.trim();
  if (title === "") return { ok: false, message: TITLE_BLANK };
  let answer: LyricsAnswer | null | undefined;
  try {
    answer = await deps.fetchLyrics({ songTitle: title, artistName: artistName.trim() });
  } catch (error) {
    console.error("Error fetching lyrics:", error);
    return { ok: false, message: messageOf(error) };
  }
  if (!answer || typeof answer.lyrics !== "string" || answer.lyrics === "") return { ok: false, message: NOT_FOUND };

  const entry: LyricSearchEntry = {
    songTitle: answer.songTitle || title,
    artistName: answer.artistName ?? "",
    lyrics: answer.lyrics,
    searchedAt: deps.now(),
  };
  const award = deps.earnCoins("lyricSearch", entry.songTitle).then(
    () => true,
    (error) => {
      console.error("Failed to award coins for 'lyricSearch':", error);
      return false;
    },
  );
  const save = deps.addHistory(entry).then(
    () => true,
    (error) => {
      console.error("Failed to update Uvo Coins and history:", error);
      return false;
    },
  );
  const [coinsAwarded, written] = await Promise.all([award, save]);
  let saved = written;
  try {
    await deps.refreshProfile();
  } catch (error) {
    console.error("Failed to update Uvo Coins and history:", error);
    saved = false;
  }
  return { ok: true, entry, coinsAwarded, saved };
}

/** The history as listed: newest first, ten at most. */
export function recentSearches<T>(history: readonly T[] | undefined, count = 10): T[] {
  return [...(history ?? [])].reverse().slice(0, count);
}
