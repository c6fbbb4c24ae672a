// The Lyric tool's backend calls: the lookup, the coin award and the history entry.

import { Timestamp } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { callable } from "@/data/backend/functions";
import type { LyricSearchEntry } from "@/data/types";
import { earnCoins } from "@/data/coins/earn_coins";
import { addLyricSearch } from "./lyric_history";

export interface LyricsRequest {
  songTitle: string;
  artistName: string;
}

export interface LyricsResult {
  songTitle?: string;
  artistName?: string | null;
  lyrics?: string | null;
}

export function fetchLyrics(request: LyricsRequest): Promise<LyricsResult> {
  return callable<LyricsRequest, LyricsResult>("fetchLyrics")(request);
}

export function earnLyricCoins(event: "lyricSearch", subject: string): Promise<unknown> {
  return earnCoins(event, subject);
}

export function saveLyricSearch(uid: string, entry: LyricSearchEntry): Promise<void> {
  return addLyricSearch(db, uid, entry);
}

export function nowTimestamp(): Timestamp {
  return Timestamp.now();
}
