// Live reads of a teacher's slots for the lesson screens, and the look-ups of students' names.
import {
  collection,
  doc,
  getDoc,
  getDocs,
  onSnapshot,
  orderBy,
  query,
  Timestamp,
  where,
  type QueryConstraint,
  type QuerySnapshot,
  type Unsubscribe,
} from "@/backend/sdk/firestore";
import { db } from "../backend/db";
import { paths } from "../defaults";
import { slotFromDoc, type NamedSlot, type Slot } from "./slot_doc";

export const slotsOf = (teacherUid: string) => collection(db, paths.slots(teacherUid));
export const slotRef = (teacherUid: string, slotId: string) => doc(db, paths.slots(teacherUid), slotId);

function listen(
  teacherUid: string,
  constraints: QueryConstraint[],
  onList: (slots: Slot[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    query(slotsOf(teacherUid), ...constraints),
    (snap: QuerySnapshot) => onList(snap.docs.map((d) => slotFromDoc(d.id, d.data() as Record<string, unknown>))),
    onError,
  );
}

const at = (d: Date) => Timestamp.fromDate(d);

/** Every slot of the teacher dated `today` or later (the calendar markers). */
export function subscribeSlotsFrom(
  teacherUid: string,
  today: Date,
  onList: (s: Slot[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return listen(teacherUid, [where("date", ">=", at(today))], onList, onError);
}

/** Every slot of one day, by start time. */
export function subscribeDaySlots(
  teacherUid: string,
  day: Date,
  onList: (s: Slot[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return listen(teacherUid, [where("date", "==", at(day)), orderBy("startTime")], onList, onError);
}

/** The free slots dated `today` or later (the days a student may book). */
export function subscribeFreeSlotsFrom(
  teacherUid: string,
  today: Date,
  onList: (s: Slot[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return listen(
    teacherUid,
    [where("isBooked", "==", false), where("bookingStatus", "==", "available"), where("date", ">=", at(today))],
    onList,
    onError,
  );
}

/** The free slots of one day, by start time. */
export function subscribeFreeDaySlots(
  teacherUid: string,
  day: Date,
  onList: (s: Slot[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return listen(
    teacherUid,
    [
      where("date", "==", at(day)),
      where("isBooked", "==", false),
      where("bookingStatus", "==", "available"),
      orderBy("startTime"),
    ],
    onList,
    onError,
  );
}

/** A student's slots with this teacher dated `today` or later, by day and start. */
export function subscribeStudentSlotsFrom(
  teacherUid: string,
  studentUid: string,
  today: Date,
  onList: (s: Slot[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return listen(
    teacherUid,
    [
      where("bookedByStudentUid", "==", studentUid),
      where("date", ">=", at(today)),
      orderBy("date"),
      orderBy("startTime"),
    ],
    onList,
    onError,
  );
}

/** Confirmed lessons between `start` and `end` (inclusive), optionally of one student, by day and start. */
export function subscribeConfirmedLessons(
  teacherUid: string,
  range: { start: Date; end: Date },
  studentUid: string | null,
  onList: (s: Slot[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  const c: QueryConstraint[] = [
    where("date", ">=", at(range.start)),
    where("date", "<=", at(range.end)),
    where("isBooked", "==", true),
    where("bookingStatus", "==", "confirmed"),
  ];
  if (studentUid) c.push(where("bookedByStudentUid", "==", studentUid));
  return listen(teacherUid, [...c, orderBy("date"), orderBy("startTime")], onList, onError);
}

export const PAST_BOOKING_STATUSES = [
  "confirmed",
  "cancelled_by_student",
  "cancelled_by_teacher",
  "request_declined",
] as const;

/** One student's bookings dated before `today`, newest day first. */
export function subscribePastBookings(
  teacherUid: string,
  studentUid: string,
  today: Date,
  onList: (s: Slot[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return listen(
    teacherUid,
    [
      where("bookedByStudentUid", "==", studentUid),
      where("bookingStatus", "in", [...PAST_BOOKING_STATUSES]),
      where("date", "<", at(today)),
      orderBy("date", "desc"),
    ],
    onList,
    onError,
  );
}

/**
 * A booking student's name: the link's `studentName` (else "Unknown Student"); without a link the profile's
 * display name, else e-mail, else "Unknown Student". A failed read is logged and gives "".
 */
export async function studentNameFor(studentUid: string): Promise<string> {
  try {
    const link = await getDoc(doc(db, paths.link(studentUid)));
    if (link.exists()) {
      const name = (link.data() as { studentName?: unknown }).studentName;
      return typeof name === "string" && name ? name : "Unknown Student";
    }
    const user = await getDoc(doc(db, "users", studentUid));
    const data = (user.data() ?? {}) as { displayName?: unknown; email?: unknown };
    if (typeof data.displayName === "string" && data.displayName) return data.displayName;
    if (typeof data.email === "string" && data.email) return data.email;
    return "Unknown Student";
  } catch (error) {
    console.error("Error fetching student name for booking", error);
    return "";
  }
}

/** The slots with their students' names, looked up in parallel (free slots get ""). */
export async function withStudentNames(slots: readonly Slot[]): Promise<NamedSlot[]> {
  return Promise.all(
    slots.map(async (s) => ({
      ...s,
      bookedByStudentName: s.bookedByStudentUid ? await studentNameFor(s.bookedByStudentUid) : "",
    })),
  );
}

export interface LinkedStudent {
  uid: string;
  name: string;
}

/**
 * The teacher's linked students, live, named by the link's `studentName`, else the profile's display name,
 * else the uid, else "Student " + six characters of the uid; sorted by name.
 */
export function subscribeLinkedStudents(
  teacherUid: string,
  onList: (s: LinkedStudent[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  let generation = 0;
  return onSnapshot(
    query(collection(db, paths.links), where("teacherUid", "==", teacherUid)),
    (snap: QuerySnapshot) => {
      const mine = ++generation;
      void Promise.all(
        snap.docs.map(async (d) => {
          const data = d.data() as { studentName?: unknown; studentUid?: unknown };
          const uid = typeof data.studentUid === "string" && data.studentUid ? data.studentUid : d.id;
          if (typeof data.studentName === "string" && data.studentName) return { uid, name: data.studentName };
          try {
            const p = await getDoc(doc(db, "users", uid));
            const dn = (p.data() as { displayName?: unknown } | undefined)?.displayName;
            if (typeof dn === "string" && dn) return { uid, name: dn };
          } catch {
            // fall through to the uid
          }
          return { uid, name: uid || "Student " + d.id.slice(0, 6) };
        }),
      ).then((list) => {
        if (mine === generation) onList(list.sort((a, b) => a.name.localeCompare(b.name)));
      });
    },
    onError,
  );
}

/** One-shot: the teacher's free slots on `day` starting at `startTime`. */
export async function findFreeSlotsAt(teacherUid: string, day: Date, startTime: string): Promise<string[]> {
  const snap = await getDocs(
    query(
      slotsOf(teacherUid),
      where("date", "==", at(day)),
      where("startTime", "==", startTime),
      where("isBooked", "==", false),
      where("bookingStatus", "==", "available"),
    ),
  );
  return snap.docs.map((d) => d.id);
}
