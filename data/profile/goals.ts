// Goals of a profile: which are shown, what an empty list says, and one change applied to the stored list.

import type { Goal, TimestampValue } from "@/data/types";

/** All goals when archived ones are shown, else those not archived, in stored order. */
export function visibleGoals(goals: readonly Goal[], showArchived: boolean): Goal[] {
  return showArchived ? [...goals] : goals.filter((g) => !g.isArchived);
}

/** What the goal card shows: the list, or which empty text. */
export type GoalListState = "list" | "none" | "none-archived-shown" | "filtered";

export function goalListState(goals: readonly Goal[], showArchived: boolean): GoalListState {
  if (visibleGoals(goals, showArchived).length > 0) return "list";
  if (goals.length === 0) return showArchived ? "none-archived-shown" : "none";
  return "filtered";
}

export type GoalChange =
  | { kind: "add"; title: string; content: string }
  | { kind: "edit"; id: string; title: string; content: string }
  | { kind: "archive"; id: string; archived: boolean }
  | { kind: "delete"; id: string };

/**
 * The stored list with one change applied at client time `now`. Other goals stay as stored, so a goal another
 * user added meanwhile is kept. Null when the goal to edit, archive or delete is no longer stored.
 */
export function applyGoalChange(stored: readonly Goal[], change: GoalChange, now: TimestampValue): Goal[] | null {
  if (change.kind === "add") {
    let id = String(now.toMillis());
    while (stored.some((g) => g.id === id)) id = String(Number(id) + 1);
    return [
      ...stored,
      { id, title: change.title, content: change.content, createdAt: now, updatedAt: now, isArchived: false },
    ];
  }
  if (!stored.some((g) => g.id === change.id)) return null;
  if (change.kind === "delete") return stored.filter((g) => g.id !== change.id);
  return stored.map((g) => {
    if (g.id !== change.id) return g;
    if (change.kind === "edit") return { ...g, title: change.title, content: change.content, updatedAt: now };
    return { ...g, isArchived: change.archived, updatedAt: now };
  });
}

/** The stored goal list of a profile document (missing or malformed counts as none). */
export function goalsOf(profile: { goals?: unknown } | null | undefined): Goal[] {
  return Array.isArray(profile?.goals) ? (profile.goals as Goal[]) : [];
}
