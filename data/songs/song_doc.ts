// A song as the screens hold it, read from its stored document, and the fields a save writes.

import type { SongStatus } from "../types";

/** The placeholder image address written to every song (a build-time setting; never displayed). */
export const SONG_ART_PLACEHOLDER_URL = process.env.NEXT_PUBLIC_SONG_ART_PLACEHOLDER_URL || "/placeholder-song-art.svg";

export interface SongItem {
  id: string;
  title: string;
  artist: string;
  status: SongStatus;
  score: number | null;
  notes: string;
  lyrics: string;
  albumArtUrl: string;
  associatedResources: string[];
  isStarred: boolean;
  createdAt?: Date;
  updatedAt?: Date;
}

function toDate(v: unknown): Date | undefined {
  if (v && typeof (v as { toDate?: unknown }).toDate === "function") return (v as { toDate: () => Date }).toDate();
  return undefined;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

/** The on-screen song of a stored document, with the defaults for missing fields. */
export function songFromDoc(id: string, data: Record<string, unknown>): SongItem {
  return {
    id,
    title: text(data.title),
    artist: text(data.artist),
    status: (text(data.status) || "To Learn") as SongStatus,
    score: typeof data.score === "number" ? data.score : null,
    notes: text(data.notes),
    lyrics: text(data.lyrics),
    albumArtUrl: text(data.albumArtUrl) || SONG_ART_PLACEHOLDER_URL,
    associatedResources: Array.isArray(data.associatedResources)
      ? data.associatedResources.filter((r): r is string => typeof r === "string")
      : [],
    isStarred: data.isStarred === true,
    createdAt: toDate(data.createdAt),
    updatedAt: toDate(data.updatedAt),
  };
}

/** What the song dialog saves (before the server timestamps). */
export interface SongFields {
  title: string;
  artist: string;
  status: SongStatus;
  score: number | null;
  notes: string;
  lyrics: string;
  associatedResources: string[];
}
