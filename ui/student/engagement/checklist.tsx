"use client";

// A first-steps list with its count; completing it calls on-complete once (re-armed when it becomes
// incomplete again) and shows a milestone that celebrates once per browser.

import clsx from "clsx";
import { Check } from "lucide-react";
import Link from "next/link";
import { useEffect, useRef, type ReactNode } from "react";
import { checklistProgress, completionStep } from "./checklist_logic";
import { Milestone } from "./milestone";
import type { MomentKind } from "./moments";

export interface ChecklistAction {
  label: string;
  href?: string;
  onClick?: () => void;
}

export interface ChecklistStep {
  id: string;
  label: ReactNode;
  done: boolean;
  hint?: ReactNode;
  action?: ChecklistAction;
}

export interface ChecklistProps {
  id: string;
  title: ReactNode;
  steps: ChecklistStep[];
  onComplete?: () => void;
  completionMoment?: MomentKind;
  completionMessage?: ReactNode;
  celebrateOnComplete?: boolean;
}

export function Checklist({
  id,
  title,
  steps,
  onComplete,
  completionMoment = "capability-unlocked",
  completionMessage,
  celebrateOnComplete = true,
}: ChecklistProps) {
  const { done, total, complete } = checklistProgress(steps);
  const armed = useRef(true);
  const onCompleteRef = useRef(onComplete);
  useEffect(() => {
    onCompleteRef.current = onComplete;
  });
  useEffect(() => {
    const step = completionStep(armed.current, complete);
    armed.current = step.armed;
    if (step.call) onCompleteRef.current?.();
  }, [complete]);

  const label = typeof title === "string" ? title : "Getting started";
  return (
    <section aria-label={label} className="rounded-lg border bg-card p-5 text-card-foreground shadow-sm">
      <header className="mb-3 flex items-center justify-between">
        <h2 className="text-lg font-semibold">{title}</h2>
        <span className="text-sm text-muted-foreground">
          {done}/{total}
        </span>
      </header>
      <ol className="space-y-3">
        {steps.map((s) => (
          <li key={s.id} className="flex items-start gap-3">
            <span
              aria-hidden
              className={clsx(
                "mt-0.5 inline-flex h-5 w-5 shrink-0 items-center justify-center rounded-full border",
                s.done ? "border-primary bg-primary text-primary-foreground" : "border-muted-foreground/40",
              )}
            >
              {s.done && <Check className="h-3 w-3" />}
            </span>
            <div className="flex-1 space-y-1">
              <span className={clsx("text-sm", s.done && "text-muted-foreground line-through")}>{s.label}</span>
              {s.hint && <p className="text-xs text-muted-foreground">{s.hint}</p>}
              {!s.done &&
                s.action &&
                (s.action.href ? (
                  <Link href={s.action.href} className="text-xs font-medium text-primary hover:underline">
                    {s.action.label}
                  </Link>
                ) : (
                  <button
                    type="button"
                    onClick={s.action.onClick}
                    className="text-xs font-medium text-primary hover:underline"
                  >
                    {s.action.label}
                  </button>
                ))}
            </div>
          </li>
        ))}
      </ol>
      {complete && celebrateOnComplete && (
        <div className="mt-4">
          <Milestone kind={completionMoment} id={`checklist:${id}`} message={completionMessage} />
        </div>
      )}
    </section>
  );
}
