"use client";

// A line that marks an achievement: quiet, celebrated, or celebrated with a burst (rungs 0, 1, 2), once per
// browser for its id or once per mount.

import clsx from "clsx";
import { Check } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { baseRung, burstClock, milestoneKey, oncePerIdRung, type Rung } from "./milestone_rung";
import { momentKind, type MomentKind } from "./moments";
import { useMotion } from "./motion";
import { readStored, writeStored } from "./storage";

export interface MilestoneProps {
  kind: MomentKind;
  id?: string;
  title?: ReactNode;
  message?: ReactNode;
  accent?: boolean;
  dial?: number;
  oncePer?: "id" | "always";
  onCelebrate?: (kind: MomentKind, rung: Rung) => void;
  children?: ReactNode;
}

export function Milestone({
  kind,
  id,
  title,
  message,
  accent,
  dial,
  oncePer = "id",
  onCelebrate,
  children,
}: MilestoneProps) {
  const info = momentKind(kind);
  const motion = useMotion();
  const effectiveDial = dial ?? motion.dial;
  const rung = baseRung(effectiveDial, motion.reducedMotion, accent ?? info.accent);
  const [shown, setShown] = useState<Rung>(0);
  const celebrated = useRef(false);
  const onCelebrateRef = useRef(onCelebrate);
  useEffect(() => {
    onCelebrateRef.current = onCelebrate;
  });

  useEffect(() => {
    if (celebrated.current) return;
    const now = Date.now();
    let final: Rung = rung;
    if (oncePer === "id") {
      const key = milestoneKey(id ?? kind);
      final = oncePerIdRung(rung, readStored("local", key) === "1", burstClock.last, now);
      writeStored("local", key, "1");
      celebrated.current = true;
    } else if (rung === 0) {
      return;
    } else {
      celebrated.current = true;
    }
    if (final >= 1) {
      if (final === 2) burstClock.record(now);
      onCelebrateRef.current?.(kind, final);
    }
    // The rung is known only once storage has been read after mounting.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setShown(final);
  }, [rung, oncePer, id, kind]);

  const animated = shown >= 1 && effectiveDial > 0 && !motion.reducedMotion;
  return (
    <div role="status" aria-live="polite" data-amp-rung={shown} className="flex items-center gap-3">
      <span className="relative inline-flex h-7 w-7 shrink-0 items-center justify-center">
        {shown === 2 && animated && (
          <span aria-hidden className="amp-burst absolute inset-0 rounded-full bg-primary/40" />
        )}
        <span
          className={clsx(
            "relative inline-flex h-7 w-7 items-center justify-center rounded-full",
            animated ? "amp-spring bg-primary text-primary-foreground" : "bg-muted text-muted-foreground",
          )}
        >
          <Check className="h-4 w-4" aria-hidden />
        </span>
      </span>
      <span className="flex flex-col">
        <span className="text-sm font-medium">{title ?? info.title}</span>
        {message && <span className="text-sm text-muted-foreground">{message}</span>}
        {children}
      </span>
    </div>
  );
}
