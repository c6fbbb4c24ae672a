// What the teacher's Student Songs screen does on save, move and delete: the writes, the toasts and the
// teacher's activity entries. No coins are earned here, and the student's star is never written.

import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { MAX_SONGS_PER_STUDENT } from "@/data/defaults";
import type { SongItem } from "@/data/songs/song_doc";
import { addSong, countSongs, deleteSong, moveSong, updateSong } from "@/data/songs/song_store";
import type { SongStatus } from "@/data/types";
import { toast } from "@/ui/frame";
import { songFieldsOf, type SongFormValues } from "@/ui/student/songs";

export interface TeacherContext {
  teacherUid: string | null;
  teacherName: string;
  studentUid: string | null;
  /** The student's name, or null while unknown. */
  studentName: string | null;
  pageToasts: boolean;
}

const fail = (description: string) => toast({ title: "Error", description, variant: "destructive" });
const LIMIT = "This student has reached the maximum limit of 1000 songs.";
const limitReached = () => toast({ title: "Limit Reached", description: LIMIT, variant: "destructive" });

const nameOf = (ctx: TeacherContext) => ctx.studentName || "Student";

function details(ctx: TeacherContext, songTitle: string, more: Record<string, unknown>) {
  return { songTitle, studentName: nameOf(ctx), studentId: ctx.studentUid, ...more };
}

export async function saveTeacherSong(
  ctx: TeacherContext,
  editing: SongItem | null,
  values: SongFormValues,
): Promise<boolean> {
  if (!ctx.teacherUid) {
    fail("You must be logged in to manage songs.");
    return false;
  }
  if (!ctx.studentUid) {
    fail("Student ID is missing.");
    return false;
  }
  const fields = songFieldsOf(values);
  if (!fields) return false;
  const { teacherUid, studentUid } = ctx;
  const name = nameOf(ctx);
  try {
    if (editing) {
      await updateSong(studentUid, editing.id, fields);
      if (ctx.pageToasts)
        toast({ title: "Song Updated", description: `"${fields.title}" for ${name} has been updated.` });
      await logActivity(
        teacherUid,
        ctx.teacherName,
        ActionTypes.TEACHER_UPDATED_STUDENT_SONG,
        details(ctx, fields.title, { newStatus: fields.status }),
        studentUid,
        teacherUid,
      );
    } else {
      if ((await countSongs(studentUid)) >= MAX_SONGS_PER_STUDENT) {
        limitReached();
        return false;
      }
      try {
        await addSong(studentUid, fields);
      } catch (error) {
        if ((error as { code?: string } | null)?.code !== "resource-exhausted") throw error;
        limitReached();
        return false;
      }
      if (ctx.pageToasts) toast({ title: "Song Added", description: `"${fields.title}" for ${name} has been added.` });
      await logActivity(
        teacherUid,
        ctx.teacherName,
        ActionTypes.TEACHER_ADDED_SONG_FOR_STUDENT,
        details(ctx, fields.title, { status: fields.status }),
        studentUid,
        teacherUid,
      );
    }
    return true;
  } catch (error) {
    console.error("Error saving student song:", error);
    fail("Could not save song details for student.");
    return false;
  }
}

export async function moveTeacherSong(
  ctx: TeacherContext,
  songs: SongItem[],
  songId: string,
  status: SongStatus,
): Promise<void> {
  const song = songs.find((s) => s.id === songId);
  if (!ctx.teacherUid || !ctx.studentUid || !song || song.status === status) return;
  const { teacherUid, studentUid } = ctx;
  const name = nameOf(ctx);
  try {
    await moveSong(studentUid, song.id, status);
    if (ctx.pageToasts) toast({ title: "Song Moved", description: `"${song.title}" for ${name} moved to ${status}.` });
    await logActivity(
      teacherUid,
      ctx.teacherName,
      ActionTypes.TEACHER_UPDATED_STUDENT_SONG,
      details(ctx, song.title, { oldStatus: song.status, newStatus: status, moved: true }),
      studentUid,
      teacherUid,
    );
  } catch (error) {
    console.error("Error moving song:", error);
    fail(`Could not move song for ${name}.`);
  }
}

export async function deleteTeacherSong(ctx: TeacherContext, songs: SongItem[], songId: string): Promise<void> {
  if (!ctx.teacherUid || !ctx.studentUid) return;
  const song = songs.find((s) => s.id === songId);
  const { teacherUid, studentUid } = ctx;
  try {
    await deleteSong(studentUid, songId);
    if (!song) return;
    if (ctx.pageToasts)
      toast({ title: "Song Deleted", description: `"${song.title}" for ${nameOf(ctx)} has been deleted.` });
    await logActivity(
      teacherUid,
      ctx.teacherName,
      ActionTypes.TEACHER_DELETED_STUDENT_SONG,
      details(ctx, song.title, {}),
      studentUid,
      teacherUid,
    );
  } catch (error) {
    console.error("Error deleting student song:", error);
    fail("Could not delete student's song.");
  }
}
