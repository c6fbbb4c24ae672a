import { formatActivityDescription, formatActivityTime, type ViewerRole } from "@/data/activity/format";
import type { FeedEntry } from "@/data/activity/feeds";

/** One entry: its sentence, then its age and what `meta` adds (the actor). */
export function ActivityEntryRow({
  entry,
  role,
  viewerUid,
  meta,
}: {
  entry: FeedEntry;
  role: ViewerRole;
  viewerUid: string;
  meta: string;
}) {
  return (
    <li className="rounded-md border p-3" data-testid="activity-entry">
      <p className="text-sm">{formatActivityDescription(entry, role, viewerUid)}</p>
      <p className="mt-1 text-xs text-muted-foreground">
        {formatActivityTime(entry.timestamp ?? null)} • {meta}
      </p>
    </li>
  );
}
