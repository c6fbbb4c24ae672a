import { formatDistanceToNow } from "date-fns";
import type { TimestampValue } from "@/data/types";

/** "5 minutes ago", or "Date N/A" without a time. */
export function relativeTime(t: TimestampValue | null | undefined): string {
  if (!t || typeof t.toDate !== "function") return "Date N/A";
  return formatDistanceToNow(t.toDate(), { addSuffix: true });
}
