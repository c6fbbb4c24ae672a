// The engagement kit: motion dial, mark, empty state, welcome card, milestone, checklist, tour and sound cues.
export { ZevOroz } from "./zev_oroz";
export { MotionProvider, useMotion, useReducedMotion, type Motion } from "./motion";
export { KitMark, MarkProvider, StandByMark, UvoProgramMark, type MarkProps } from "./mark";
export { EmptyState, type EmptyStateProps } from "./empty_state";
export { WelcomeCard, type WelcomeCardProps, type NextStep } from "./welcome_card";
export { Milestone, type MilestoneProps } from "./milestone";
export { MOMENT_KINDS, momentKind, type MomentKind } from "./moments";
export { Checklist, type ChecklistProps, type ChecklistStep } from "./checklist";
export { Tour, type TourDefinition, type TourProps, type TourStep } from "./tour";
export { SoundProvider, useSound, type Sound } from "./sound";
export { SOUND_PALETTE, type Cue, type Voice } from "./sound_palette";
export type { PlayOptions, SoundPref } from "./sound_gate";
