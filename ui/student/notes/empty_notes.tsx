"use client";

// The notebook's empty placeholder: faint ghost lines, a title, a body and an optional action.
import type { ReactNode } from "react";

export function EmptyNotes({ title, body, action }: { title: ReactNode; body?: ReactNode; action?: ReactNode }) {
  return (
    <div className="flex flex-col items-center justify-center gap-3 px-4 py-12 text-center" data-testid="notes-empty">
      <div aria-hidden className="mb-2 flex w-full max-w-sm flex-col gap-2">
        {["70%", "90%", "55%"].map((w) => (
          <span key={w} className="h-3 rounded bg-muted motion-safe:animate-pulse" style={{ width: w }} />
        ))}
      </div>
      <h3 className="text-lg font-semibold">{title}</h3>
      {body && <p className="max-w-md text-sm text-muted-foreground">{body}</p>}
      {action}
    </div>
  );
}
