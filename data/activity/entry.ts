// Builds the document of one activity entry. Pure: the server-time sentinel comes from the database client.

import { UNKNOWN_ACTOR_NAME } from "../defaults";
import type { ActivityDetails } from "../types";

export interface ActivityTargets {
  targetStudentUid?: string | null;
  targetTeacherUid?: string | null;
  targetResourceId?: string | null;
  targetFeedbackId?: string | null;
}

export function buildActivityEntry<S>(
  actorUid: string,
  actorName: string | null | undefined,
  actionType: string,
  details: ActivityDetails | null | undefined,
  targets: ActivityTargets,
  serverTime: S,
): Record<string, unknown> {
  const entry: Record<string, unknown> = {
    actorUid,
    actorName: actorName ? actorName : UNKNOWN_ACTOR_NAME,
    actionType,
    timestamp: serverTime,
    details: details ?? {},
  };
  for (const key of ["targetStudentUid", "targetTeacherUid", "targetResourceId", "targetFeedbackId"] as const) {
    const value = targets[key];
    if (value) entry[key] = value;
  }
  return entry;
}
