// What the student's Notes screen does on save, archive, delete, star and label changes: the writes, the
// coins, the toasts and the activity entries, in the order the screen promises them.
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { earnCoins } from "@/data/coins/earn_coins";
import { MAX_NOTES_PER_NOTEBOOK } from "@/data/defaults";
import type { LabelItem, NoteFormValues, NoteItem } from "@/data/notes/note_doc";
import {
  addLabel,
  addNote,
  countNotes,
  deleteLabel,
  deleteNote,
  setNoteArchived,
  setNoteStar,
  updateNote,
} from "@/data/notes/note_store";
import { toast } from "@/ui/frame";

export interface StudentNotesContext {
  uid: string | null;
  /** The display name, else the e-mail. */
  name: string;
  teacherUid: string | null;
  pageToasts: boolean;
  coinToasts: boolean;
  refreshProfile: () => Promise<void>;
}

const fail = (description: string) => toast({ title: "Error", description, variant: "destructive" });
const isLimitRefusal = (e: unknown) => (e as { code?: string } | null)?.code === "resource-exhausted";
const limitReached = () =>
  toast({
    title: "Limit Reached",
    description: "You have reached the maximum limit of 1000 notes.",
    variant: "destructive",
  });

function log(ctx: StudentNotesContext, kind: string, details: Record<string, unknown>) {
  return logActivity(ctx.uid!, ctx.name, kind, details, ctx.uid, ctx.teacherUid);
}

async function awardNoteCoins(ctx: StudentNotesContext, title: string) {
  try {
    await earnCoins("addNote", title);
  } catch (error) {
    console.error("Failed to award coins for 'addNote':", error);
    return;
  }
  if (ctx.coinToasts) toast({ title: "Uvo Coins Earned!", description: "+10 for adding a new note." });
  try {
    await ctx.refreshProfile();
  } catch (error) {
    console.error("Error refreshing the profile after a coin award:", error);
  }
}

/** Saves the dialog (a new note when `editing` is null). True when the dialog may close. */
export async function saveStudentNote(
  ctx: StudentNotesContext,
  editing: NoteItem | null,
  v: NoteFormValues,
): Promise<boolean> {
  if (!ctx.uid) {
    fail("You must be logged in.");
    return false;
  }
  const uid = ctx.uid;
  const author = { uid, name: ctx.name };
  try {
    if (editing) {
      await updateNote(uid, editing.id, author, v, editing.isArchived, editing.isStarred);
      if (ctx.pageToasts) toast({ title: "Note Updated", description: `Note "${v.title}" saved.` });
      await log(ctx, ActionTypes.STUDENT_UPDATED_NOTE, { noteTitle: v.title, noteType: v.type });
      return true;
    }
    if ((await countNotes(uid)) >= MAX_NOTES_PER_NOTEBOOK) {
      limitReached();
      return false;
    }
    try {
      await addNote(uid, author, v, false);
    } catch (error) {
      if (!isLimitRefusal(error)) throw error;
      limitReached();
      return false;
    }
    if (ctx.pageToasts) toast({ title: "Note Added", description: `Note "${v.title}" created.` });
    await awardNoteCoins(ctx, v.title);
    return true;
  } catch (error) {
    console.error("Error saving note:", error);
    fail("Could not save note.");
    return false;
  }
}

export async function toggleStudentArchive(ctx: StudentNotesContext, note: NoteItem): Promise<void> {
  if (!ctx.uid) {
    fail("You must be logged in.");
    return;
  }
  const archiving = !note.isArchived;
  try {
    await setNoteArchived(ctx.uid, note.id, archiving);
    if (ctx.pageToasts) {
      toast({
        title: `Note ${archiving ? "Archived" : "Unarchived"}`,
        description: `Note "${note.title}" has been ${archiving ? "archived" : "restored"}.`,
      });
    }
    await log(ctx, ActionTypes.STUDENT_UPDATED_NOTE, {
      noteTitle: note.title,
      noteType: note.type,
      action: archiving ? "archived" : "unarchived",
    });
  } catch (error) {
    console.error("Error archiving note:", error);
    fail(`Could not ${archiving ? "archive" : "unarchive"} note.`);
  }
}

export async function deleteStudentNote(ctx: StudentNotesContext, notes: NoteItem[], noteId: string): Promise<void> {
  if (!ctx.uid) {
    fail("You must be logged in.");
    return;
  }
  const note = notes.find((n) => n.id === noteId);
  try {
    await deleteNote(ctx.uid, noteId);
    if (!note) return;
    if (ctx.pageToasts) toast({ title: "Note Deleted", description: `Note "${note.title}" has been removed.` });
    await log(ctx, ActionTypes.STUDENT_DELETED_NOTE, { noteTitle: note.title, noteType: note.type });
  } catch (error) {
    console.error("Error deleting note:", error);
    fail("Could not delete note.");
  }
}

export async function toggleStudentStar(ctx: StudentNotesContext, note: NoteItem): Promise<void> {
  if (!ctx.uid) {
    fail("You must be logged in.");
    return;
  }
  try {
    await setNoteStar(ctx.uid, note.id, !note.isStarred);
  } catch (error) {
    console.error("Error updating favorite status:", error);
    fail("Could not update favorite status.");
  }
}

export async function addStudentLabel(ctx: StudentNotesContext, name: string): Promise<boolean> {
  if (!ctx.uid || !name) return false;
  try {
    await addLabel(ctx.uid, name);
    if (ctx.pageToasts) toast({ title: "Label Added", description: `Label "${name}" created.` });
    return true;
  } catch (error) {
    console.error("Error adding label:", error);
    fail("Could not add label.");
    return false;
  }
}

export async function deleteStudentLabel(ctx: StudentNotesContext, label: LabelItem): Promise<void> {
  if (!ctx.uid) return;
  try {
    await deleteLabel(ctx.uid, label.id);
    if (ctx.pageToasts) toast({ title: "Label Deleted", description: "Label removed." });
  } catch (error) {
    console.error("Error deleting label:", error);
    fail("Could not delete label.");
  }
}
