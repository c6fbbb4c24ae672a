// A student's name as the teacher's screens show it: the link's `studentName`, else the profile's
// `displayName`, else its e-mail, else "Student " and the first six characters of the uid.

export function fallbackStudentName(uid: string): string {
  return `Student ${uid.slice(0, 6)}`;
}

export function pickStudentName(
  uid: string,
  link: Record<string, unknown> | null,
  profile: Record<string, unknown> | null,
): string {
  const nonEmpty = (v: unknown) => (typeof v === "string" && v.trim() ? v : null);
  return (
    nonEmpty(link?.studentName) ??
    nonEmpty(profile?.displayName) ??
    nonEmpty(profile?.email) ??
    fallbackStudentName(uid)
  );
}
