// The teacher's credit changes by hand: one update of the student's profile each, the balance moved by an
// atomic increment and the ledger entry added by an array union.

import { arrayUnion, doc, increment, Timestamp, updateDoc } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { extraLessonsEntry, manualLessonEntry } from "./credit_history";

export async function addExtraLessons(studentUid: string, count: number, teacherName: string): Promise<void> {
  await updateDoc(doc(db, "users", studentUid), {
    lessonsRemaining: increment(count),
    lessonCreditHistory: arrayUnion(extraLessonsEntry(Timestamp.now(), count, teacherName)),
  });
}

export async function logLessonByHand(studentUid: string, teacherName: string): Promise<void> {
  await updateDoc(doc(db, "users", studentUid), {
    lessonsRemaining: increment(-1),
    lessonCreditHistory: arrayUnion(manualLessonEntry(Timestamp.now(), teacherName)),
  });
}
