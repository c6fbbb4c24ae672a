import { describe, expect, it } from "vitest";
import { avatarInitial, menuHeading } from "./user_menu";

describe("user menu labels", () => {
  it.each([
    { name: "ada", email: "z@x.org", initial: "A", heading: "ada" },
    { name: null, email: "zed@x.org", initial: "Z", heading: "zed@x.org" },
    { name: "  ", email: "", initial: "U", heading: "My Account" },
    { name: undefined, email: undefined, initial: "U", heading: "My Account" },
  ])("$name / $email", ({ name, email, initial, heading }) => {
    expect(avatarInitial(name, email)).toBe(initial);
    expect(menuHeading(name, email)).toBe(heading);
  });
});
