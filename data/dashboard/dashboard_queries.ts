// The Dashboard's reads and its one write: the link check, the widgets' live queries, the per-row name
// look-ups and the widget preference record.

import {
  collection,
  doc,
  getDoc,
  limit,
  onSnapshot,
  orderBy,
  query,
  updateDoc,
  where,
  type DocumentData,
  type DocumentSnapshot,
  type QuerySnapshot,
  type Unsubscribe,
} from "@/backend/sdk/firestore";
import type { FeedEntry } from "@/data/activity/feeds";
import { db } from "@/data/backend/db";
import { paths } from "@/data/defaults";
import { songFromDoc, type SongItem } from "@/data/songs/song_doc";
import type { AvailabilitySlot, DashboardWidgetPreferences, StudentTeacherLink, WithId } from "@/data/types";

type OnError = (e: unknown) => void;
const rows = <T>(snap: QuerySnapshot) => snap.docs.map((d) => ({ ...(d.data() as T), id: d.id }));

/** One read of the student's link: its fields, or null when there is none. */
export async function readLink(studentUid: string): Promise<Partial<StudentTeacherLink> | null> {
  const snap = await getDoc(doc(db, paths.link(studentUid)));
  return snap.exists() ? (snap.data() as Partial<StudentTeacherLink>) : null;
}

/** The teacher uid of the student's link, live ("" without one). */
export function listenLinkedTeacher(
  studentUid: string,
  onTeacher: (teacherUid: string) => void,
  onError: OnError,
): Unsubscribe {
  return onSnapshot(
    doc(db, paths.link(studentUid)),
    (snap: DocumentSnapshot) => {
      const t = snap.exists() ? (snap.data() as DocumentData).teacherUid : "";
      onTeacher(typeof t === "string" ? t : "");
    },
    onError,
  );
}

/** A teacher's name from the `teachers` entry: its `name` or "Your Teacher"; null when there is no entry. */
export async function readTeacherName(teacherUid: string): Promise<string | null> {
  const snap = await getDoc(doc(db, paths.teacher(teacherUid)));
  if (!snap.exists()) return null;
  const name = (snap.data() as DocumentData).name;
  return typeof name === "string" && name ? name : "Your Teacher";
}

/** The student's songs, most recently updated first (at most `max` when given), live. */
export function listenSongs(
  uid: string,
  max: number | null,
  onSongs: (songs: SongItem[]) => void,
  onError: OnError,
): Unsubscribe {
  const q = max
    ? query(collection(db, paths.songs(uid)), orderBy("updatedAt", "desc"), limit(max))
    : query(collection(db, paths.songs(uid)));
  return onSnapshot(
    q,
    (snap: QuerySnapshot) => onSongs(snap.docs.map((d) => songFromDoc(d.id, d.data() as Record<string, unknown>))),
    onError,
  );
}

export type SlotRow = WithId<AvailabilitySlot>;

/** The teacher's slots booked by the student, by day then start, live. */
export function listenStudentSlots(
  teacherUid: string,
  studentUid: string,
  onSlots: (slots: SlotRow[]) => void,
  onError: OnError,
): Unsubscribe {
  return onSnapshot(
    query(
      collection(db, paths.slots(teacherUid)),
      where("bookedByStudentUid", "==", studentUid),
      orderBy("date", "asc"),
      orderBy("startTime", "asc"),
    ),
    (snap: QuerySnapshot) => onSlots(rows<AvailabilitySlot>(snap)),
    onError,
  );
}

/** The teacher's requests waiting for approval, by day then start, live. */
export function listenPendingRequests(
  teacherUid: string,
  onSlots: (slots: SlotRow[]) => void,
  onError: OnError,
): Unsubscribe {
  return onSnapshot(
    query(
      collection(db, paths.slots(teacherUid)),
      where("bookingStatus", "==", "pending_teacher_approval"),
      orderBy("date", "asc"),
      orderBy("startTime", "asc"),
    ),
    (snap: QuerySnapshot) => onSlots(rows<AvailabilitySlot>(snap)),
    onError,
  );
}

/** The newest ten activity entries where `field` names the user, live. */
export function listenActivity(
  field: "targetStudentUid" | "actorUid",
  uid: string,
  onEntries: (e: FeedEntry[]) => void,
  onError: OnError,
): Unsubscribe {
  return onSnapshot(
    query(collection(db, paths.activityLog), where(field, "==", uid), orderBy("timestamp", "desc"), limit(10)),
    (snap: QuerySnapshot) => onEntries(rows<FeedEntry>(snap)),
    onError,
  );
}

/** The links naming the teacher, live. */
export function listenTeacherLinks(
  teacherUid: string,
  onLinks: (links: WithId<StudentTeacherLink>[]) => void,
  onError: OnError,
): Unsubscribe {
  return onSnapshot(
    query(collection(db, paths.links), where("teacherUid", "==", teacherUid)),
    (snap: QuerySnapshot) => onLinks(rows<StudentTeacherLink>(snap)),
    onError,
  );
}

/** A user's profile fields, or null when it does not exist. */
export async function readProfile(uid: string): Promise<DocumentData | null> {
  const snap = await getDoc(doc(db, paths.user(uid)));
  return snap.exists() ? (snap.data() as DocumentData) : null;
}

export type WidgetRecordKey = "dashboardWidgetPreferences" | "dashboardTeacherWidgetPreferences";

/** Replaces the view's whole widget record (a field-path update, so no other preference is touched). */
export async function saveWidgetRecord(
  uid: string,
  key: WidgetRecordKey,
  record: DashboardWidgetPreferences,
): Promise<void> {
  await updateDoc(doc(db, paths.user(uid)), `preferences.${key}`, record);
}
