// What the teacher's Student Notes screen does on save, archive, delete and label changes: the writes (the
// teacher as author, the student's star left alone, no limit and no coins), the toasts and the activity entries.
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import type { LabelItem, NoteFormValues, NoteItem } from "@/data/notes/note_doc";
import { addLabel, addNote, deleteLabel, deleteNote, setNoteArchived, updateNote } from "@/data/notes/note_store";
import { toast } from "@/ui/frame";

export interface TeacherNotesContext {
  teacherUid: string | null;
  /** The display name, else the e-mail. */
  teacherName: string;
  studentUid: string | null;
  /** The student's name as the screen shows it (null until known). */
  studentName: string | null;
}

const fail = (description: string) => toast({ title: "Error", description, variant: "destructive" });

function log(ctx: TeacherNotesContext, kind: string, note: { title: string; type: string }, action?: string) {
  return logActivity(
    ctx.teacherUid!,
    ctx.teacherName,
    kind,
    {
      noteTitle: note.title,
      noteType: note.type,
      studentName: ctx.studentName || ctx.studentUid,
      ...(action ? { action } : {}),
    },
    ctx.studentUid,
    ctx.teacherUid,
  );
}

/** Saves the dialog (a new note when `editing` is null). True when the dialog may close. */
export async function saveTeacherNote(
  ctx: TeacherNotesContext,
  editing: NoteItem | null,
  v: NoteFormValues,
): Promise<boolean> {
  if (!ctx.teacherUid || !ctx.studentUid) {
    fail("User or student information is missing.");
    return false;
  }
  const author = { uid: ctx.teacherUid, name: ctx.teacherName };
  const name = ctx.studentName;
  try {
    if (editing) {
      await updateNote(ctx.studentUid, editing.id, author, v, editing.isArchived);
      toast({ title: "Note Updated", description: `Note "${v.title}" for ${name} saved.` });
    } else {
      await addNote(ctx.studentUid, author, v);
      toast({ title: "Note Added", description: `Note "${v.title}" for ${name} created.` });
    }
  } catch (error) {
    console.error("Error saving student note:", error);
    fail("Could not save student's note.");
    return false;
  }
  return true;
}

/** The activity entry of a save, written after the dialog has closed. */
export async function logTeacherSave(ctx: TeacherNotesContext, edited: boolean, v: NoteFormValues): Promise<void> {
  await log(ctx, edited ? ActionTypes.TEACHER_UPDATED_STUDENT_NOTE : ActionTypes.TEACHER_ADDED_NOTE_FOR_STUDENT, v);
}

export async function toggleTeacherArchive(ctx: TeacherNotesContext, note: NoteItem): Promise<void> {
  if (!ctx.teacherUid || !ctx.studentUid) {
    fail("User or student information is missing.");
    return;
  }
  const archiving = !note.isArchived;
  try {
    await setNoteArchived(ctx.studentUid, note.id, archiving);
    toast({
      title: `Note ${archiving ? "Archived" : "Unarchived"}`,
      description: `Note "${note.title}" for ${ctx.studentName} has been ${archiving ? "archived" : "restored"}.`,
    });
    await log(ctx, ActionTypes.TEACHER_UPDATED_STUDENT_NOTE, note, archiving ? "archived" : "unarchived");
  } catch (error) {
    console.error("Error archiving student note:", error);
    fail(`Could not ${archiving ? "archive" : "unarchive"} student's note.`);
  }
}

export async function deleteTeacherNote(ctx: TeacherNotesContext, notes: NoteItem[], noteId: string): Promise<void> {
  if (!ctx.teacherUid || !ctx.studentUid) {
    fail("User or student information is missing.");
    return;
  }
  const note = notes.find((n) => n.id === noteId);
  try {
    await deleteNote(ctx.studentUid, noteId);
    if (!note) return;
    toast({ title: "Note Deleted", description: `Note "${note.title}" for ${ctx.studentName} has been removed.` });
    await log(ctx, ActionTypes.TEACHER_DELETED_STUDENT_NOTE, note);
  } catch (error) {
    console.error("Error deleting student note:", error);
    fail("Could not delete student's note.");
  }
}

export async function addTeacherLabel(ctx: TeacherNotesContext, name: string): Promise<boolean> {
  if (!ctx.studentUid || !name) return false;
  try {
    await addLabel(ctx.studentUid, name);
    toast({ title: "Label Added", description: `Label "${name}" created for ${ctx.studentName}.` });
    return true;
  } catch (error) {
    console.error("Error adding label for student:", error);
    fail("Could not add label for student.");
    return false;
  }
}

export async function deleteTeacherLabel(ctx: TeacherNotesContext, label: LabelItem): Promise<void> {
  if (!ctx.studentUid) return;
  try {
    await deleteLabel(ctx.studentUid, label.id);
    toast({ title: "Label Deleted", description: `Label removed for ${ctx.studentName}.` });
  } catch (error) {
    console.error("Error deleting label for student:", error);
    fail("Could not delete label for student.");
  }
}
