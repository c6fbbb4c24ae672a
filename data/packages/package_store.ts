// Lesson package templates (`lessonPackages`) and the package assigned to a student.

import {
  addDoc,
  collection,
  deleteDoc,
  doc,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  Timestamp,
  updateDoc,
  where,
  type QuerySnapshot,
} from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import type { LessonPackage, WithId } from "@/data/types";
import { assignedCopy, type PackageValues } from "./package_checks";

export type PackageOrder = "newest" | "name";

/** Live templates of one teacher: newest first (Packages screen) or by name (Student Profile). */
export function watchTeacherPackages(
  teacherUid: string,
  order: PackageOrder,
  onList: (list: WithId<LessonPackage>[]) => void,
  onError: (error: unknown) => void,
): () => void {
  const q = query(
    collection(db, "lessonPackages"),
    where("teacherId", "==", teacherUid),
    order === "newest" ? orderBy("createdAt", "desc") : orderBy("packageName"),
  );
  return onSnapshot(
    q,
    (snap: QuerySnapshot) => onList(snap.docs.map((d) => ({ id: d.id, ...(d.data() as LessonPackage) }))),
    onError,
  );
}

/** Adds a template (`packageId` null) or updates one. */
export async function savePackage(teacherUid: string, packageId: string | null, values: PackageValues): Promise<void> {
  const fields = { teacherId: teacherUid, ...values, updatedAt: serverTimestamp() };
  if (packageId) await updateDoc(doc(db, "lessonPackages", packageId), fields);
  else await addDoc(collection(db, "lessonPackages"), { ...fields, createdAt: serverTimestamp() });
}

export async function deletePackage(packageId: string): Promise<void> {
  await deleteDoc(doc(db, "lessonPackages", packageId));
}

/** Stores a copy of the template as the student's package. */
export async function assignPackage(studentUid: string, template: WithId<LessonPackage>): Promise<void> {
  const { id, ...rest } = template;
  await updateDoc(doc(db, "users", studentUid), { assignedPackage: assignedCopy(id, rest, Timestamp.now()) });
}

export async function removePackage(studentUid: string): Promise<void> {
  await updateDoc(doc(db, "users", studentUid), { assignedPackage: null });
}
