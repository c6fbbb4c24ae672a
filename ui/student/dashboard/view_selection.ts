// Which Dashboard view a signed-in user sees, from the session and one read of the student's link. Pure.

export type DashboardView = "auth_loading" | "determining" | "teacher" | "linked_student" | "unlinked_student";

export interface ViewInputs {
  loading: boolean;
  hasUser: boolean;
  /** The profile's role, or undefined while the profile has not arrived. */
  role: string | undefined | null;
  hasProfile: boolean;
}

/** What to do before any link read: show a state, go to the login screen, or read the student's link. */
export type ViewStep =
  { kind: "show"; view: DashboardView; warning?: string } | { kind: "login" } | { kind: "read_link" };

export function firstStep(inputs: ViewInputs, uid = ""): ViewStep {
  if (inputs.loading) return { kind: "show", view: "auth_loading" };
  if (!inputs.hasUser) return { kind: "login" };
  if (!inputs.hasProfile) return { kind: "show", view: "determining" };
  if (inputs.role === "teacher") return { kind: "show", view: "teacher" };
  if (inputs.role === "student") return { kind: "read_link" };
  return {
    kind: "show",
    view: "unlinked_student",
    warning: `Dashboard: Role is undefined or invalid ('${String(inputs.role)}') for user ${uid}. Defaulting to unlinked_student view.`,
  };
}

/** The student's view from the link read: linked only when the link names a teacher; a failed read counts as unlinked. */
export function viewFromLink(link: { teacherUid?: unknown } | null | undefined | "failed"): DashboardView {
  if (link === "failed" || !link) return "unlinked_student";
  return typeof link.teacherUid === "string" && link.teacherUid !== "" ? "linked_student" : "unlinked_student";
}
