// Reads and writes of a student's songs (`users/{uid}/songs`), for the student's and the teacher's screens.

import {
  addDoc,
  collection,
  deleteDoc,
  doc,
  getCountFromServer,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  updateDoc,
  type DocumentSnapshot,
  type QuerySnapshot,
  type Unsubscribe,
} from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import type { SongStatus } from "../types";
import { SONG_ART_PLACEHOLDER_URL, songFromDoc, type SongFields, type SongItem } from "./song_doc";

const songsOf = (studentUid: string) => collection(db, "users", studentUid, "songs");
const songRef = (studentUid: string, songId: string) => doc(db, "users", studentUid, "songs", songId);

/** The student's songs, most recently updated first, live. */
export function subscribeSongs(
  studentUid: string,
  onList: (songs: SongItem[]) => void,
  onError: (error: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    query(songsOf(studentUid), orderBy("updatedAt", "desc")),
    (snap: QuerySnapshot) => onList(snap.docs.map((d) => songFromDoc(d.id, d.data() as Record<string, unknown>))),
    onError,
  );
}

/** How many songs the student holds (a count query: no song is read). */
export async function countSongs(studentUid: string): Promise<number> {
  return (await getCountFromServer(songsOf(studentUid))).data().count;
}

/** Adds a song with both server timestamps; `isStarred` is written only when given. */
export async function addSong(studentUid: string, fields: SongFields, isStarred?: boolean): Promise<string> {
  const ref = await addDoc(songsOf(studentUid), {
    ...fields,
    albumArtUrl: SONG_ART_PLACEHOLDER_URL,
    ...(isStarred === undefined ? {} : { isStarred }),
    createdAt: serverTimestamp(),
    updatedAt: serverTimestamp(),
  });
  return ref.id;
}

/** Saves an edit (a partial update, so `createdAt` stays); `isStarred` is written only when given. */
export async function updateSong(
  studentUid: string,
  songId: string,
  fields: SongFields,
  isStarred?: boolean,
): Promise<void> {
  await updateDoc(songRef(studentUid, songId), {
    ...fields,
    albumArtUrl: SONG_ART_PLACEHOLDER_URL,
    ...(isStarred === undefined ? {} : { isStarred }),
    updatedAt: serverTimestamp(),
  });
}

export async function moveSong(studentUid: string, songId: string, status: SongStatus): Promise<void> {
  await updateDoc(songRef(studentUid, songId), { status, updatedAt: serverTimestamp() });
}

/** Marks or unmarks a favourite; the list order (by last update) is left as it is. */
export async function setSongStar(studentUid: string, songId: string, isStarred: boolean): Promise<void> {
  await updateDoc(songRef(studentUid, songId), { isStarred });
}

export async function deleteSong(studentUid: string, songId: string): Promise<void> {
  await deleteDoc(songRef(studentUid, songId));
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
