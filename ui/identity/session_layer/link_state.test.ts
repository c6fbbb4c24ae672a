import { describe, expect, it } from "vitest";
import { isLinkedFor, linksToTeacher } from "./link_state";

describe("linked state", () => {
  it.each([
    { link: { exists: false }, want: false },
    { link: { exists: true, teacherUid: "t1" }, want: true },
    { link: { exists: true, teacherUid: "" }, want: false },
    { link: { exists: true, teacherUid: "   " }, want: false },
    { link: { exists: true }, want: false },
    { link: { exists: true, teacherUid: 42 }, want: false },
  ])("link document $link links: $want", ({ link, want }) => {
    expect(linksToTeacher(link)).toBe(want);
  });

  it.each([
    { role: "teacher", studentLinked: false, want: true },
    { role: "student", studentLinked: true, want: true },
    { role: "student", studentLinked: false, want: false },
    { role: undefined, studentLinked: true, want: false },
    { role: "admin", studentLinked: true, want: false },
  ])("role $role with link $studentLinked: $want", ({ role, studentLinked, want }) => {
    expect(isLinkedFor(role, studentLinked)).toBe(want);
  });
});
