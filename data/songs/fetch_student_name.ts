// Reads a student's name for the teacher's screens (one read of the link, the profile only when needed).

import { doc, getDoc } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { pickStudentName } from "./student_name";

/** One read of the link document, and the profile only when the link has no name. */
export async function fetchStudentName(uid: string): Promise<string> {
  const link = await getDoc(doc(db, "studentTeacherLinks", uid));
  const linkData = link.exists() ? (link.data() as Record<string, unknown>) : null;
  if (typeof linkData?.studentName === "string" && linkData.studentName.trim()) return linkData.studentName;
  const profile = await getDoc(doc(db, "users", uid));
  return pickStudentName(uid, linkData, profile.exists() ? (profile.data() as Record<string, unknown>) : null);
}
