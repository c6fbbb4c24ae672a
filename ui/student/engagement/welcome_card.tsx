"use client";

// A card that greets once: shown throughout the browser session in which it is first seen (or every time,
// when not first-session-only) until dismissed.

import { X } from "lucide-react";
import Link from "next/link";
import { useEffect, useState, type ReactNode } from "react";
import { KitMark } from "./mark";
import { useMotion } from "./motion";
import { readStored, writeStored } from "./storage";
import { decideWelcome, welcomeKey, welcomeSessionKey } from "./welcome_state";

export interface NextStep {
  label: string;
  href?: string;
  onClick?: () => void;
}

export interface WelcomeCardProps {
  id: string;
  title: ReactNode;
  body?: ReactNode;
  nextStep?: NextStep;
  firstSessionOnly?: boolean;
  showMark?: boolean;
  onDismiss?: () => void;
  children?: ReactNode;
}

export function WelcomeCard({
  id,
  title,
  body,
  nextStep,
  firstSessionOnly = true,
  showMark = true,
  onDismiss,
  children,
}: WelcomeCardProps) {
  const { dial } = useMotion();
  const [show, setShow] = useState(false);

  useEffect(() => {
    const decision = decideWelcome(
      readStored("local", welcomeKey(id)),
      readStored("session", welcomeSessionKey(id)),
      firstSessionOnly,
    );
    if (decision.markSeen) writeStored("local", welcomeKey(id), "seen");
    if (decision.markSession) writeStored("session", welcomeSessionKey(id), "1");
    // Storage is only readable after mounting, so the decision lands in a second render.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setShow(decision.show);
  }, [id, firstSessionOnly]);

  if (!show) return null;
  const dismiss = () => {
    writeStored("local", welcomeKey(id), "dismissed");
    setShow(false);
    onDismiss?.();
  };
  return (
    <section className="relative flex gap-4 rounded-lg border bg-card p-5 text-card-foreground shadow-sm">
      {showMark && dial >= 2 && <KitMark size={36} state="point" dial={dial} />}
      <div className="flex-1 space-y-2 pr-6">
        <h2 className="text-lg font-semibold">{title}</h2>
        {body && <p className="text-sm text-muted-foreground">{body}</p>}
        {children}
        {nextStep &&
          (nextStep.href ? (
            <Link
              href={nextStep.href}
              className="inline-block text-sm font-medium text-primary underline-offset-4 hover:underline"
            >
              {nextStep.label}
            </Link>
          ) : (
            <button
              type="button"
              onClick={nextStep.onClick}
              className="text-sm font-medium text-primary underline-offset-4 hover:underline"
            >
              {nextStep.label}
            </button>
          ))}
      </div>
      <button
        type="button"
        aria-label="Dismiss"
        onClick={dismiss}
        className="absolute right-3 top-3 rounded p-1 text-muted-foreground hover:bg-muted"
      >
        <X className="h-4 w-4" aria-hidden />
      </button>
    </section>
  );
}
