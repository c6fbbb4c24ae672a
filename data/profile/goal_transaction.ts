// One goal change as a transaction on the stored list: the list is read again and only this change is
// written, so goals changed meanwhile by someone else are kept.

import { doc, runTransaction, Timestamp, type Firestore } from "@/backend/sdk/firestore";
import type { Goal } from "@/data/types";
import { applyGoalChange, goalsOf, type GoalChange } from "./goals";

/** Thrown when the goal a change names was removed meanwhile. */
export class GoalGoneError extends Error {
  constructor() {
    super("This goal no longer exists.");
  }
}

/** Applies `change` to the goals of `users/{uid}` in `database`; returns the list as written. */
export async function changeGoalIn(database: Firestore, uid: string, change: GoalChange): Promise<Goal[]> {
  const ref = doc(database, "users", uid);
  return runTransaction(database, async (tx) => {
    const snap = await tx.get(ref);
    if (!snap.exists()) throw new Error("Profile not found.");
    const next = applyGoalChange(goalsOf(snap.data() as { goals?: unknown }), change, Timestamp.now());
    if (!next) throw new GoalGoneError();
    tx.update(ref, { goals: next });
    return next;
  });
}
