// Writes to a `users/{uid}` profile made by the Profile and Student Profile screens.

import { doc, Timestamp, updateDoc } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import type { FeatureFlags, Goal } from "@/data/types";
import { changeGoalIn } from "./goal_transaction";
import type { GoalChange } from "./goals";

export { GoalGoneError } from "./goal_transaction";

/** One update of the changed detail fields (a Date becomes a timestamp). */
export async function updateProfileDetails(uid: string, updates: Record<string, string | Date | null>): Promise<void> {
  const fields: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(updates)) fields[k] = v instanceof Date ? Timestamp.fromDate(v) : v;
  await updateDoc(doc(db, "users", uid), fields);
}

/** Applies one goal change in a transaction on the stored list; returns the list as written. */
export function changeGoal(uid: string, change: GoalChange): Promise<Goal[]> {
  return changeGoalIn(db, uid, change);
}

/** Writes the whole feature-flag map with the one flag replaced. */
export async function setFeatureFlag(
  uid: string,
  current: FeatureFlags,
  flag: keyof FeatureFlags,
  on: boolean,
): Promise<FeatureFlags> {
  const next: FeatureFlags = {
    bookingEnabled: current.bookingEnabled !== false,
    packagesEnabled: current.packagesEnabled !== false,
    [flag]: on,
  };
  await updateDoc(doc(db, "users", uid), "preferences.featureFlags", next);
  return next;
}
