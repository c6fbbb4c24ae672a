import { describe, expect, it } from "vitest";
import { pickStudentName } from "./student_name";

describe("pickStudentName", () => {
  it.each([
    [{ studentName: "Sam" }, { displayName: "Samuel", email: "s@x" }, "Sam"],
    [{ studentName: "" }, { displayName: "Samuel", email: "s@x" }, "Samuel"],
    [null, { displayName: "", email: "s@x" }, "s@x"],
    [null, null, "Student abcdef"],
    [{}, {}, "Student abcdef"],
  ] as const)("link %j, profile %j → %s", (link, profile, want) => {
    expect(pickStudentName("abcdefghij", link, profile)).toBe(want);
  });
});
