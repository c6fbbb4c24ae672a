// Whether the signed-in user counts as linked: a teacher always; a student while the link document exists
// with a non-empty `teacherUid`; anyone else (or no profile) never.

export interface LinkDocument {
  exists: boolean;
  teacherUid?: unknown;
}

/** True when a student's link document links them to a teacher. */
export function linksToTeacher(link: LinkDocument): boolean {
  return link.exists && typeof link.teacherUid === "string" && link.teacherUid.trim() !== "";
}

/** The linked state of a profile with `role`, given the student's link state (ignored for other roles). */
export function isLinkedFor(role: unknown, studentLinked: boolean): boolean {
  if (role === "teacher") return true;
  return role === "student" && studentLinked;
}
