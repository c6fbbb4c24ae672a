// Writes one activity entry. Never fails the action it records: a failed write is logged and swallowed.

import { addDoc, collection, serverTimestamp } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import type { ActivityDetails } from "../types";
import { buildActivityEntry } from "./entry";

export async function logActivity(
  actorUid: string,
  actorName: string | null | undefined,
  actionType: string,
  details?: ActivityDetails | null,
  targetStudentUid?: string | null,
  targetTeacherUid?: string | null,
  targetResourceId?: string | null,
  targetFeedbackId?: string | null,
): Promise<void> {
  try {
    const entry = buildActivityEntry(
      actorUid,
      actorName,
      actionType,
      details,
      { targetStudentUid, targetTeacherUid, targetResourceId, targetFeedbackId },
      serverTimestamp(),
    );
    await addDoc(collection(db, "activityLog"), entry);
  } catch (error) {
    console.error("Error logging activity:", error);
  }
}
