import { describe, expect, it } from "vitest";
import { firstStep, viewFromLink } from "./view_selection";

describe("dashboard view selection", () => {
  it.each([
    {
      name: "session loading",
      inputs: { loading: true, hasUser: true, hasProfile: true, role: "teacher" },
      step: { kind: "show", view: "auth_loading" },
    },
    {
      name: "signed out",
      inputs: { loading: false, hasUser: false, hasProfile: false, role: undefined },
      step: { kind: "login" },
    },
    {
      name: "profile not yet here",
      inputs: { loading: false, hasUser: true, hasProfile: false, role: undefined },
      step: { kind: "show", view: "determining" },
    },
    {
      name: "teacher",
      inputs: { loading: false, hasUser: true, hasProfile: true, role: "teacher" },
      step: { kind: "show", view: "teacher" },
    },
    {
      name: "student",
      inputs: { loading: false, hasUser: true, hasProfile: true, role: "student" },
      step: { kind: "read_link" },
    },
  ])("$name", ({ inputs, step }) => {
    expect(firstStep(inputs, "u1")).toEqual(step);
  });

  it.each([undefined, "", "admin"])("an invalid role %j gives the unlinked view with an error", (role) => {
    expect(firstStep({ loading: false, hasUser: true, hasProfile: true, role }, "u1")).toEqual({
      kind: "show",
      view: "unlinked_student",
      warning: `Dashboard: Role is undefined or invalid ('${String(role)}') for user u1. Defaulting to unlinked_student view.`,
    });
  });

  it.each([
    { link: { teacherUid: "t1" }, view: "linked_student" },
    { link: { teacherUid: "" }, view: "unlinked_student" },
    { link: { teacherUid: 7 }, view: "unlinked_student" },
    { link: {}, view: "unlinked_student" },
    { link: null, view: "unlinked_student" },
    { link: "failed" as const, view: "unlinked_student" },
  ])("link $link gives $view", ({ link, view }) => {
    expect(viewFromLink(link)).toBe(view);
  });
});
