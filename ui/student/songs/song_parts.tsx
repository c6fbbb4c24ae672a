"use client";

// Small pieces shown on both the board's cards and the table's rows.

import { FileText, Star } from "lucide-react";
import { Badge } from "@/ui/components/badge";
import type { SongStatus } from "@/data/types";
import { safeLinkHref } from "./resource_link";

export function StatusBadge({ status }: { status: SongStatus }) {
  const variant = status === "Mastered" ? "default" : status === "Priority" ? "destructive" : "secondary";
  return <Badge variant={variant}>{status}</Badge>;
}

export function scoreText(score: number | null): string {
  return score === null ? "N/A" : `${score}%`;
}

export function LyricsMark() {
  return (
    <span title="Lyrics available" className="inline-flex text-muted-foreground">
      <FileText className="h-4 w-4" aria-label="Lyrics available" />
    </span>
  );
}

/** "Link 1", "Link 2", … each opening in a new window; a line that is not a web address stays text. */
export function ResourceLinks({ resources }: { resources: string[] }) {
  if (resources.length === 0) return null;
  return (
    <div className="flex flex-wrap items-center gap-x-2 text-xs">
      <span className="text-muted-foreground">Resources:</span>
      {resources.map((r, i) => {
        const href = safeLinkHref(r);
        const label = `Link ${i + 1}`;
        return href ? (
          <a key={i} href={href} target="_blank" rel="noopener noreferrer" className="text-primary hover:underline">
            {label}
          </a>
        ) : (
          <span key={i} title={r} className="text-muted-foreground">
            {label}
          </span>
        );
      })}
    </div>
  );
}

/** The favourite mark (the student's own screen only). */
export function StarToggle({
  starred,
  disabled,
  onToggle,
}: {
  starred: boolean;
  disabled?: boolean;
  onToggle: () => void;
}) {
  return (
    <button
      type="button"
      aria-label={starred ? "Remove from favorites" : "Add to favorites"}
      aria-pressed={starred}
      disabled={disabled}
      onClick={(e) => {
        e.stopPropagation();
        onToggle();
      }}
      onDoubleClick={(e) => e.stopPropagation()}
      className="rounded p-1 text-muted-foreground hover:text-yellow-500 disabled:opacity-50"
    >
      <Star className={starred ? "h-4 w-4 fill-yellow-400 text-yellow-500" : "h-4 w-4"} aria-hidden />
    </button>
  );
}
