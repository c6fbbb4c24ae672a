"use client";

// The mark the kit draws in welcome cards and empty states: the program's own when one is supplied, else a
// stand-by badge.

import { Music } from "lucide-react";
import { createContext, useContext, type ReactNode } from "react";

export interface MarkProps {
  size?: number;
  state?: string;
  dial?: number;
}

/** The kit's stand-by mark: a circular primary badge with a dot of max(4, round(0.22 × size)) pixels. */
export function StandByMark({ size = 40 }: MarkProps) {
  const dot = Math.max(4, Math.round(0.22 * size));
  return (
    <span
      aria-hidden
      data-amp-mark="stand-by"
      className="inline-flex shrink-0 items-center justify-center rounded-full bg-primary"
      style={{ width: size, height: size }}
    >
      <span className="rounded-full bg-primary-foreground" style={{ width: dot, height: dot }} />
    </span>
  );
}

/** The program's mark: the music note in a circular badge of the primary colour at 12 % (state and dial ignored). */
export function UvoProgramMark({ size = 44 }: MarkProps) {
  return (
    <span
      aria-hidden
      data-uvo-mark=""
      className="inline-flex shrink-0 items-center justify-center rounded-full bg-primary/12 text-primary"
      style={{ width: size, height: size }}
    >
      <Music width={size / 2} height={size / 2} strokeWidth={2.25} />
    </span>
  );
}

/** Draws a mark; a plain function of its props (no hooks), so the kit can call it directly. */
export type MarkRenderer = (props: MarkProps) => ReactNode;

const MarkContext = createContext<MarkRenderer>(StandByMark);

export const MarkProvider = MarkContext.Provider;

/** The mark in use below the nearest provider. */
export function KitMark(props: MarkProps) {
  const render = useContext(MarkContext);
  return <>{render(props)}</>;
}
