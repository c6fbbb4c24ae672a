// The documents an account deletion reads and removes: the teacher's linked students (the server removes
// the account's own documents with the account).

import { collection, getDocs, query, where } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { paths } from "@/data/defaults";

/** How many students are linked to the teacher `teacherUid`. */
export async function linkedStudentCount(teacherUid: string): Promise<number> {
  const snap = await getDocs(query(collection(db, paths.links), where("teacherUid", "==", teacherUid)));
  return snap.size;
}
