// Reads and writes of a notebook (`users/{uid}/notes` and `users/{uid}/noteLabels`) for the student's Notes
// screen and the teacher's Student Notes screen. A query of the notes returns only what the caller may read:
// the server leaves every other author's private notes out of results and live results.
import {
  Timestamp,
  addDoc,
  collection,
  deleteDoc,
  doc,
  getCountFromServer,
  onSnapshot,
  orderBy,
  query,
  runTransaction,
  serverTimestamp,
  updateDoc,
  type DocumentSnapshot,
  type QuerySnapshot,
  type Unsubscribe,
} from "@/backend/sdk/firestore";
import { db } from "../backend/db";
import { labelsToCreate, shouldSeed, DEFAULT_LABELS } from "./label_seed";
import { isListedType, noteFromDoc, typeFields, type LabelItem, type NoteFormValues, type NoteItem } from "./note_doc";

const notesOf = (studentUid: string) => collection(db, "users", studentUid, "notes");
const noteRef = (studentUid: string, noteId: string) => doc(db, "users", studentUid, "notes", noteId);
const labelsOf = (studentUid: string) => collection(db, "users", studentUid, "noteLabels");

/** The notebook's listed notes (goal notes dropped), most recently updated first, live. */
export function subscribeNotes(
  studentUid: string,
  onList: (notes: NoteItem[]) => void,
  onError: (error: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    query(notesOf(studentUid), orderBy("updatedAt", "desc")),
    (snap: QuerySnapshot) =>
      onList(snap.docs.map((d) => noteFromDoc(d.id, d.data() as Record<string, unknown>)).filter(isListedType)),
    onError,
  );
}

/**
 * The notebook's labels by name, live. An empty list seeds the five defaults (`onSeedError` hears a failed
 * seed); the seed's own snapshot then brings them.
 */
export function subscribeLabels(
  studentUid: string,
  onList: (labels: LabelItem[]) => void,
  onError: (error: unknown) => void,
  onSeedError: (error: unknown) => void,
): Unsubscribe {
  let seeding = false;
  return onSnapshot(
    query(labelsOf(studentUid), orderBy("name")),
    (snap: QuerySnapshot) => {
      if (shouldSeed(snap.docs.length, snap.metadata.fromCache)) {
        if (seeding) return;
        seeding = true;
        seedDefaultLabels(studentUid)
          .catch(onSeedError)
          .finally(() => (seeding = false));
        return;
      }
      onList(snap.docs.map((d) => ({ id: d.id, name: String((d.data() as { name?: unknown }).name ?? "") })));
    },
    onError,
  );
}

/** Creates whichever default labels do not exist yet, under their fixed ids, in one transaction. */
export async function seedDefaultLabels(studentUid: string): Promise<number> {
  return runTransaction(db, async (tx) => {
    const existing = new Set<string>();
    for (const l of DEFAULT_LABELS) {
      if ((await tx.get(doc(labelsOf(studentUid), l.id))).exists()) existing.add(l.id);
    }
    const missing = labelsToCreate(existing);
    for (const l of missing) tx.set(doc(labelsOf(studentUid), l.id), { name: l.name });
    return missing.length;
  });
}

/** How many notes the notebook holds that the caller can count (a count query: no note is read). */
export async function countNotes(studentUid: string): Promise<number> {
  return (await getCountFromServer(notesOf(studentUid))).data().count;
}

export interface NoteAuthor {
  uid: string;
  name: string;
}

/** The fields every save writes; `isStarred` only when given (the teacher's screen never writes it). */
function savedFields(
  studentUid: string,
  author: NoteAuthor,
  v: NoteFormValues,
  isArchived: boolean,
  isStarred?: boolean,
) {
  const typed = typeFields(v);
  if ("date" in typed) typed.date = v.date ? Timestamp.fromDate(v.date) : null;
  return {
    title: v.title,
    content: v.content || "",
    type: v.type,
    labels: v.labels,
    isPrivate: v.isPrivate,
    authorUid: author.uid,
    authorName: author.name,
    studentUid,
    updatedAt: serverTimestamp(),
    isArchived,
    ...(isStarred === undefined ? {} : { isStarred }),
    ...typed,
  };
}

export async function addNote(
  studentUid: string,
  author: NoteAuthor,
  v: NoteFormValues,
  isStarred?: boolean,
): Promise<string> {
  const ref = await addDoc(notesOf(studentUid), {
    ...savedFields(studentUid, author, v, false, isStarred),
    createdAt: serverTimestamp(),
  });
  return ref.id;
}

/** Saves an edit (a partial update: `createdAt` stays). */
export async function updateNote(
  studentUid: string,
  noteId: string,
  author: NoteAuthor,
  v: NoteFormValues,
  isArchived: boolean,
  isStarred?: boolean,
): Promise<void> {
  await updateDoc(noteRef(studentUid, noteId), savedFields(studentUid, author, v, isArchived, isStarred));
}

export async function setNoteArchived(studentUid: string, noteId: string, isArchived: boolean): Promise<void> {
  await updateDoc(noteRef(studentUid, noteId), { isArchived, updatedAt: serverTimestamp() });
}

/** Marks or unmarks a favourite; `updatedAt` stays, so the default order does not move. */
export async function setNoteStar(studentUid: string, noteId: string, isStarred: boolean): Promise<void> {
  await updateDoc(noteRef(studentUid, noteId), { isStarred });
}

export async function deleteNote(studentUid: string, noteId: string): Promise<void> {
  await deleteDoc(noteRef(studentUid, noteId));
}

export async function addLabel(studentUid: string, name: string): Promise<void> {
  await addDoc(labelsOf(studentUid), { name: name.trim() });
}

export async function deleteLabel(studentUid: string, labelId: string): Promise<void> {
  await deleteDoc(doc(labelsOf(studentUid), labelId));
}

/** Writes one view preference of `uid`'s profile by field path. */
export async function saveNotesPreference(
  uid: string,
  key: "notesViewMode" | "notesShowFavoritesOnly",
  value: string | boolean,
): Promise<void> {
  await updateDoc(doc(db, "users", uid), { [`preferences.${key}`]: value });
}

/** The linked teacher's uid, live (null when unlinked). */
export function subscribeTeacherUid(studentUid: string, onTeacher: (teacherUid: string | null) => void): Unsubscribe {
  return onSnapshot(
    doc(db, "studentTeacherLinks", studentUid),
    (snap: DocumentSnapshot) => {
      const t = snap.exists() ? (snap.data() as { teacherUid?: unknown }).teacherUid : null;
      onTeacher(typeof t === "string" && t ? t : null);
    },
    () => onTeacher(null),
  );
}
