// A student's name as the teacher's screens show it: the link's `studentName`, else the profile's
// `displayName`, else its e-mail, else "Student " and the first six characters of the uid.

import { doc, getDoc } from "@/backend/sdk/firestore";
import { db } from "@/ui/frame/backend/db";

export function fallbackStudentName(uid: string): string {
  return `Student ${uid.slice(0, 6)}`;
}

export function pickStudentName(uid: string, link: Record<string, unknown> | null, profile: Record<string, unknown> | null): string {
  const nonEmpty = (v: unknown) => (typeof v === "string" && v.trim() ? v : null);
  return nonEmpty(link?.studentName) ?? nonEmpty(profile?.displayName) ?? nonEmpty(profile?.email) ?? fallbackStudentName(uid);
}

/** One read of the link document, and the profile only when the link has no name. */
export async function fetchStudentName(uid: string): Promise<string> {
  const link = await getDoc(doc(db, "studentTeacherLinks", uid));
  const linkData = link.exists() ? (link.data() as Record<string, unknown>) : null;
  if (typeof linkData?.studentName === "string" && linkData.studentName.trim()) return linkData.studentName;
  const profile = await getDoc(doc(db, "users", uid));
  return pickStudentName(uid, linkData, profile.exists() ? (profile.data() as Record<string, unknown>) : null);
}
