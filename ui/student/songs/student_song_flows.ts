// What the student's Songs screen does on save, move, delete and star: the writes, the coins, the toasts and
// the activity entries, in the order the screen promises them.

import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { earnCoins } from "@/data/coins/earn_coins";
import type { SongFields, SongItem } from "@/data/songs/song_doc";
import { addSong, countSongs, moveSong, setSongStar, updateSong, deleteSong } from "@/data/songs/song_store";
import { MAX_SONGS_PER_STUDENT } from "@/data/defaults";
import type { SongStatus } from "@/data/types";
import { toast } from "@/ui/frame";
import { awardSongCoins } from "./coin_award";
import { coinEventForStatusChange } from "./coin_events";
import { parseScore, resourceLines, SCORE_MESSAGE, type SongFormValues } from "./song_checks";

export interface StudentContext {
  uid: string | null;
  actorName: string;
  teacherUid: string | null;
  pageToasts: boolean;
  coinToasts: boolean;
  refreshProfile: () => Promise<void>;
}

const fail = (description: string) => toast({ title: "Error", description, variant: "destructive" });
const LIMIT_MESSAGE = "You have reached the maximum limit of 1000 songs.";
const limitReached = () => toast({ title: "Limit Reached", description: LIMIT_MESSAGE, variant: "destructive" });

function isLimitRefusal(error: unknown): boolean {
  return (error as { code?: string } | null)?.code === "resource-exhausted";
}

/** The fields a save writes, or null (after the error toast) when the score is not acceptable. */
export function songFieldsOf(values: SongFormValues): SongFields | null {
  const score = parseScore(values.score);
  if (!score.ok) {
    fail(SCORE_MESSAGE);
    return null;
  }
  return {
    title: values.title,
    artist: values.artist,
    status: values.status as SongStatus,
    score: score.score,
    notes: values.notes,
    lyrics: values.lyrics,
    associatedResources: resourceLines(values.resources),
  };
}

async function coins(ctx: StudentContext, event: ReturnType<typeof coinEventForStatusChange>, subject: string) {
  if (!event) return;
  await awardSongCoins(event, subject, {
    earn: earnCoins,
    showToast: (t) => toast(t),
    refreshProfile: ctx.refreshProfile,
    coinToasts: ctx.coinToasts,
  });
}

/** Saves the dialog (a new song when `editing` is null). True when the dialog may close. */
export async function saveStudentSong(
  ctx: StudentContext,
  editing: SongItem | null,
  values: SongFormValues,
): Promise<boolean> {
  if (!ctx.uid) {
    fail("You must be logged in to manage songs.");
    return false;
  }
  const fields = songFieldsOf(values);
  if (!fields) return false;
  const uid = ctx.uid;
  try {
    if (editing) {
      await updateSong(uid, editing.id, fields, editing.isStarred);
      if (ctx.pageToasts) toast({ title: "Song Updated", description: `"${fields.title}" has been updated.` });
      await coins(ctx, coinEventForStatusChange(editing.status, fields.status), fields.title);
      await logActivity(
        uid,
        ctx.actorName,
        ActionTypes.STUDENT_UPDATED_SONG,
        { songTitle: fields.title, artist: fields.artist, newStatus: fields.status, score: fields.score },
        uid,
        ctx.teacherUid,
      );
    } else {
      if ((await countSongs(uid)) >= MAX_SONGS_PER_STUDENT) {
        limitReached();
        return false;
      }
      try {
        await addSong(uid, fields, false);
      } catch (error) {
        if (!isLimitRefusal(error)) throw error;
        limitReached();
        return false;
      }
      if (ctx.pageToasts) toast({ title: "Song Added", description: `"${fields.title}" has been added.` });
      await coins(ctx, "addSong", fields.title);
      await logActivity(
        uid,
        ctx.actorName,
        ActionTypes.STUDENT_ADDED_SONG,
        { songTitle: fields.title, artist: fields.artist, status: fields.status },
        uid,
        ctx.teacherUid,
      );
    }
    return true;
  } catch (error) {
    console.error("Error saving song:", error);
    fail("Could not save song details.");
    return false;
  }
}

export async function moveStudentSong(
  ctx: StudentContext,
  songs: SongItem[],
  songId: string,
  status: SongStatus,
): Promise<void> {
  if (!ctx.uid) {
    fail("You must be logged in.");
    return;
  }
  const song = songs.find((s) => s.id === songId);
  if (!song || song.status === status) return;
  const uid = ctx.uid;
  try {
    await moveSong(uid, song.id, status);
    if (ctx.pageToasts) toast({ title: "Song Moved", description: `"${song.title}" moved to ${status}.` });
    await coins(ctx, coinEventForStatusChange(song.status, status), song.title);
    await logActivity(
      uid,
      ctx.actorName,
      ActionTypes.STUDENT_UPDATED_SONG,
      { songTitle: song.title, artist: song.artist, oldStatus: song.status, newStatus: status, moved: true },
      uid,
      ctx.teacherUid,
    );
  } catch (error) {
    console.error("Error moving song:", error);
    fail("Could not move song.");
  }
}

export async function deleteStudentSong(ctx: StudentContext, songs: SongItem[], songId: string): Promise<void> {
  if (!ctx.uid) {
    fail("You must be logged in to delete songs.");
    return;
  }
  const song = songs.find((s) => s.id === songId);
  const uid = ctx.uid;
  try {
    await deleteSong(uid, songId);
    if (!song) return;
    if (ctx.pageToasts) toast({ title: "Song Deleted", description: `"${song.title}" has been deleted.` });
    await logActivity(
      uid,
      ctx.actorName,
      ActionTypes.STUDENT_DELETED_SONG,
      { songTitle: song.title, artist: song.artist },
      uid,
      ctx.teacherUid,
    );
  } catch (error) {
    console.error("Error deleting song:", error);
    fail("Could not delete song.");
  }
}

export async function toggleStudentStar(ctx: StudentContext, song: SongItem): Promise<void> {
  if (!ctx.uid) {
    fail("You must be logged in to manage songs.");
    return;
  }
  try {
    await setSongStar(ctx.uid, song.id, !song.isStarred);
  } catch (error) {
    console.error("Error updating favorite:", error);
    fail("Could not update favorite status.");
  }
}
