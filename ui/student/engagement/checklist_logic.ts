// A checklist's progress and the once-per-completion call of its on-complete.

export interface ChecklistStepState {
  done: boolean;
}

export function checklistProgress(steps: readonly ChecklistStepState[]): {
  done: number;
  total: number;
  complete: boolean;
} {
  const done = steps.filter((s) => s.done).length;
  return { done, total: steps.length, complete: steps.length > 0 && done === steps.length };
}

/**
 * One observation of the list: `armed` is whether the next completion should call on-complete (true on
 * mount). Completion calls once and disarms; becoming incomplete re-arms.
 */
export function completionStep(armed: boolean, complete: boolean): { call: boolean; armed: boolean } {
  if (!complete) return { call: false, armed: true };
  return { call: armed, armed: false };
}
