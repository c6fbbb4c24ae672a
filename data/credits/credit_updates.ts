// The profile updates of the teacher's credit changes by hand: the balance moved by an atomic increment and
// the ledger entry added by an array union, in one update.

import { arrayUnion, increment, Timestamp } from "@/backend/sdk/firestore";
import { extraLessonsEntry, manualLessonEntry } from "./credit_history";

export function extraLessonsUpdate(count: number, teacherName: string, now = Timestamp.now()) {
  return {
    lessonsRemaining: increment(count),
    lessonCreditHistory: arrayUnion(extraLessonsEntry(now, count, teacherName)),
  };
}

export function manualLessonUpdate(teacherName: string, now = Timestamp.now()) {
  return { lessonsRemaining: increment(-1), lessonCreditHistory: arrayUnion(manualLessonEntry(now, teacherName)) };
}
