// The song form's checks, in the order the dialog runs them, and the score's parsing.

export const SCORE_MESSAGE = "Score must be a number between 0 and 100, or empty.";
export const TITLE_MAX = 50;
export const ARTIST_MAX = 50;
export const NOTES_MAX = 2000;
export const LYRICS_MAX = 3000;
export const RESOURCES_TEXT_MAX = 100;

export interface SongFormValues {
  title: string;
  artist: string;
  status: string;
  score: string;
  notes: string;
  lyrics: string;
  resources: string;
}

export type ScoreResult = { ok: true; score: number | null } | { ok: false };

/** Empty or blank gives null; otherwise the leading whole number of the text, which must lie in 0-100. */
export function parseScore(text: string): ScoreResult {
  if (text.trim() === "") return { ok: true, score: null };
  const n = Number.parseInt(text.trim(), 10);
  if (Number.isNaN(n) || n < 0 || n > 100) return { ok: false };
  return { ok: true, score: n };
}

/** The first check the form fails, as its blocking message, or null when all pass. */
export function firstSongFormProblem(v: SongFormValues): string | null {
  if (!parseScore(v.score).ok) return SCORE_MESSAGE;
  if (v.title.length > TITLE_MAX) return "Title cannot be longer than 50 characters.";
  if (v.artist.length > ARTIST_MAX) return "Artist name cannot be longer than 50 characters.";
  if (v.notes.length > NOTES_MAX) return "Notes cannot be longer than 2000 characters.";
  if (v.lyrics.length > LYRICS_MAX) return "Lyrics cannot be longer than 3000 characters.";
  if (v.resources.length > RESOURCES_TEXT_MAX) return "Resources string cannot be longer than 100 characters.";
  return null;
}

/** The Resources field as stored: one entry per non-empty line, trimmed. */
export function resourceLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l.length > 0);
}
