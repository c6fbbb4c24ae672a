// The teacher's credit changes by hand on a student's profile.

import { doc, updateDoc } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { extraLessonsUpdate, manualLessonUpdate } from "./credit_updates";

export async function addExtraLessons(studentUid: string, count: number, teacherName: string): Promise<void> {
  await updateDoc(doc(db, "users", studentUid), extraLessonsUpdate(count, teacherName));
}

export async function logLessonByHand(studentUid: string, teacherName: string): Promise<void> {
  await updateDoc(doc(db, "users", studentUid), manualLessonUpdate(teacherName));
}
