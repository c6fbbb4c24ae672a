// Names shown for a student whose profile may be missing or unnamed.

/** The name an unlinked student goes by: the profile's display name, else "student (" + six characters of the uid + ")". */
export function unlinkedStudentName(studentUid: string, displayName: unknown): string {
  if (typeof displayName === "string" && displayName.trim() !== "") return displayName;
  return "student (" + studentUid.slice(0, 6) + ")";
}
