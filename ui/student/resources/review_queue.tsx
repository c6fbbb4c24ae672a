"use client";

// The teacher's card of resources awaiting review: approve, reject, or edit and approve.

import { safeLinkHref } from "@/ui/student/songs/resource_link";
import { Badge } from "@/ui/components/badge";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import type { ResourceItem } from "./resource_item";
import { typeLabel } from "./resource_views";

export interface ReviewQueueProps {
  pending: readonly ResourceItem[];
  busy: boolean;
  onEdit: (r: ResourceItem) => void;
  onReject: (r: ResourceItem) => void;
  onApprove: (r: ResourceItem) => void;
}

export function ReviewQueue({ pending, busy, onEdit, onReject, onApprove }: ReviewQueueProps) {
  return (
    <Card>
      <CardHeader>
        <CardTitle className="text-xl">Pending Approval ({pending.length})</CardTitle>
        <CardDescription>Resources submitted by students awaiting your review.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        {pending.length === 0 ? (
          <p className="text-sm text-muted-foreground">No resources currently pending approval.</p>
        ) : (
          pending.map((r) => {
            const href = r.type !== "file_upload" ? safeLinkHref(r.url ?? "") : null;
            return (
              <div key={r.id} data-testid="pending-resource" className="space-y-2 rounded-md border p-3">
                <h4 className="font-semibold">{r.title}</h4>
                <p className="text-xs text-muted-foreground">
                  Type: {typeLabel(r.type)} | Submitted by: {r.submittedByName || "Unknown"} ({r.submitterRole || "N/A"}
                  ) |{" "}
                  {r.submittedAt && typeof r.submittedAt.toDate === "function"
                    ? r.submittedAt.toDate().toLocaleDateString()
                    : ""}
                </p>
                <p className="line-clamp-2 text-sm">{r.description || "No description."}</p>
                {href && (
                  <a
                    href={href}
                    target="_blank"
                    rel="noopener noreferrer"
                    className="break-all text-sm text-primary underline-offset-4 hover:underline"
                  >
                    {r.url}
                  </a>
                )}
                {(r.labels ?? []).length > 0 && (
                  <div className="flex flex-wrap gap-1">
                    {r.labels.map((l, i) => (
                      <Badge key={`${l}-${i}`} variant="outline">
                        {l}
                      </Badge>
                    ))}
                  </div>
                )}
                <div className="flex flex-wrap justify-end gap-2">
                  <Button size="sm" variant="outline" disabled={busy} onClick={() => onEdit(r)}>
                    Edit &amp; Approve
                  </Button>
                  <Button size="sm" variant="destructive" disabled={busy} onClick={() => onReject(r)}>
                    Reject
                  </Button>
                  <Button size="sm" disabled={busy} onClick={() => onApprove(r)}>
                    Approve
                  </Button>
                </div>
              </div>
            );
          })
        )}
      </CardContent>
    </Card>
  );
}
