"use client";

// A centred placeholder for a list with nothing in it yet.

import clsx from "clsx";
import type { ReactNode } from "react";
import { KitMark } from "./mark";
import { useMotion } from "./motion";

export interface EmptyStateProps {
  title: ReactNode;
  body?: ReactNode;
  action?: ReactNode;
  mark?: boolean;
  /** The mark's state ("idle-breathe" unless named). */
  markState?: string;
  tone?: "neutral" | "positive" | "warning";
  ghost?: boolean;
  dial?: number;
  className?: string;
}

const GHOST_WIDTHS = ["70%", "90%", "55%"];

export function EmptyState({
  title,
  body,
  action,
  mark = true,
  markState = "idle-breathe",
  tone = "neutral",
  ghost = false,
  dial,
  className,
}: EmptyStateProps) {
  const motion = useMotion();
  const effectiveDial = dial ?? motion.dial;
  const still = effectiveDial === 0 || motion.reducedMotion;
  return (
    <div
      data-amp-empty={tone}
      className={clsx("flex flex-col items-center justify-center gap-3 px-4 py-12 text-center", className)}
    >
      {ghost && (
        <div aria-hidden className="mb-2 flex w-full max-w-sm flex-col gap-2">
          {GHOST_WIDTHS.map((w) => (
            <span key={w} className={clsx("h-3 rounded bg-muted", !still && "animate-pulse")} style={{ width: w }} />
          ))}
        </div>
      )}
      {mark && <KitMark size={44} state={markState} dial={effectiveDial} />}
      <h3 className="text-lg font-semibold">{title}</h3>
      {body && <p className="max-w-md text-sm text-muted-foreground">{body}</p>}
      {action}
    </div>
  );
}
