// The kinds of milestone moment, each with its title, detail and whether it is accented.

export type MomentKind =
  "time-saved" | "capability-unlocked" | "decision-improved" | "experience-improved" | "exceptional-recognised";

export interface MomentKindInfo {
  title: string;
  detail: string;
  accent: boolean;
}

export const MOMENT_KINDS: Record<MomentKind, MomentKindInfo> = {
  "time-saved": {
    title: "Time saved",
    detail: "A team avoids manual work, repetitive admin or slow document handling.",
    accent: false,
  },
  "capability-unlocked": {
    title: "Capability unlocked",
    detail: "A person can now do something faster, better or with more confidence.",
    accent: false,
  },
  "decision-improved": {
    title: "Decision improved",
    detail: "A tool, dashboard or AI assistant helps someone make a clearer decision.",
    accent: false,
  },
  "experience-improved": {
    title: "Experience improved",
    detail: "A client, user or employee feels the work was meaningfully easier or better.",
    accent: false,
  },
  "exceptional-recognised": {
    title: "Exceptional recognised",
    detail: "Someone explicitly says the output, service or experience was exceptional.",
    accent: true,
  },
};

/** The kind's description; an unknown kind is a programming error. */
export function momentKind(kind: string): MomentKindInfo {
  if (!Object.prototype.hasOwnProperty.call(MOMENT_KINDS, kind)) throw new Error(`[amp] unknown MOMENT_KIND "${kind}"`);
  return MOMENT_KINDS[kind as MomentKind];
}
