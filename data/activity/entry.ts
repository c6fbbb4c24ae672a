// Builds the document of one activity entry. Pure: the server-time sentinel comes from the database client.

import { UNKNOWN_ACTOR_NAME } from "../defaults";
import type { ActivityDetails } from "../types";

export interface ActivityTargets {
  targetStudentUid?: string | null;
  targetTeacherUid?: string | null;
  targetResourceId?: string | null;
  targetFeedbackId?: string | null;
}

function isPlainObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && Object.getPrototypeOf(v) === Object.prototype;
}

/** `value` without undefined: the database refuses undefined fields, so one missing detail would lose the entry. */
function withoutUndefined(value: unknown): unknown {
  if (Array.isArray(value)) return value.filter((v) => v !== undefined).map(withoutUndefined);
  if (!isPlainObject(value)) return value;
  const out: Record<string, unknown> = {};
  for (const [key, v] of Object.entries(value)) if (v !== undefined) out[key] = withoutUndefined(v);
  return out;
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
    details: withoutUndefined(details ?? {}),
  };
  for (const key of ["targetStudentUid", "targetTeacherUid", "targetResourceId", "targetFeedbackId"] as const) {
    const value = targets[key];
    if (value) entry[key] = value;
  }
  return entry;
}
