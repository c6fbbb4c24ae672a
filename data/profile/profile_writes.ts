// Writes to a `users/{uid}` profile made by the Profile and Student Profile screens.

import { doc, runTransaction, Timestamp, updateDoc } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import type { FeatureFlags, Goal } from "@/data/types";
import { applyGoalChange, goalsOf, type GoalChange } from "./goals";

/** Thrown when the goal a change names was removed meanwhile. */
export class GoalGoneError extends Error {
  constructor() {
    super("This goal no longer exists.");
  }
}

/** One update of the changed detail fields (a Date becomes a timestamp). */
export async function updateProfileDetails(uid: string, updates: Record<string, string | Date | null>): Promise<void> {
  const fields: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(updates)) fields[k] = v instanceof Date ? Timestamp.fromDate(v) : v;
  await updateDoc(doc(db, "users", uid), fields);
}

/**
 * Applies one goal change to the stored list in a transaction: the list is read again and only this change
 * is written, so goals changed meanwhile by someone else are kept. Returns the list as written.
 */
export async function changeGoal(uid: string, change: GoalChange): Promise<Goal[]> {
  const ref = doc(db, "users", uid);
  return runTransaction(db, async (tx) => {
    const snap = await tx.get(ref);
    if (!snap.exists()) throw new Error("Profile not found.");
    const next = applyGoalChange(goalsOf(snap.data() as { goals?: unknown }), change, Timestamp.now());
    if (!next) throw new GoalGoneError();
    tx.update(ref, { goals: next });
    return next;
  });
}

/** Writes the whole feature-flag map with the one flag replaced. */
export async function setFeatureFlag(uid: string, current: FeatureFlags, flag: keyof FeatureFlags, on: boolean): Promise<FeatureFlags> {
  const next: FeatureFlags = { bookingEnabled: current.bookingEnabled !== false, packagesEnabled: current.packagesEnabled !== false, [flag]: on };
  await updateDoc(doc(db, "users", uid), "preferences.featureFlags", next);
  return next;
}
