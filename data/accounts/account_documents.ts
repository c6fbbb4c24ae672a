// The documents an account deletion reads and removes: the teacher's linked students, the profile and coin balance.

import { collection, doc, getDocs, query, where, writeBatch } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { paths } from "@/data/defaults";

/** How many students are linked to the teacher `teacherUid`. */
export async function linkedStudentCount(teacherUid: string): Promise<number> {
  const snap = await getDocs(query(collection(db, paths.links), where("teacherUid", "==", teacherUid)));
  return snap.size;
}

/** Deletes `users/{uid}` and `uvoCoinBalances/{uid}` together. */
export async function deleteProfileDocuments(uid: string): Promise<void> {
  const batch = writeBatch(db);
  batch.delete(doc(db, paths.user(uid)));
  batch.delete(doc(db, paths.coinBalance(uid)));
  await batch.commit();
}
