// How a milestone celebrates: rung 0 shown quietly, 1 celebrated, 2 celebrated with a burst.

export type Rung = 0 | 1 | 2;

/** Bursts closer together than this (page-wide) are downgraded to a plain celebration. */
export const BURST_THROTTLE_MS = 4000;

export const milestoneKey = (key: string) => `amp:milestone:${key}`;

/** The rung the motion settings allow: quiet at dial 0 or with reduced motion; a burst when accented at dial ≥ 2. */
export function baseRung(dial: number, reducedMotion: boolean, accent: boolean): Rung {
  if (dial <= 0 || reducedMotion) return 0;
  if (accent && dial >= 2) return 2;
  return 1;
}

/**
 * The rung of a once-per-id milestone: 0 when it was already celebrated in this browser; a burst within
 * BURST_THROTTLE_MS of the page's last burst becomes a plain celebration.
 */
export function oncePerIdRung(rung: Rung, alreadyCelebrated: boolean, lastBurstAt: number | null, now: number): Rung {
  if (alreadyCelebrated) return 0;
  if (rung === 2 && lastBurstAt !== null && now - lastBurstAt < BURST_THROTTLE_MS) return 1;
  return rung;
}

/** The time of the page's last burst, shared by every milestone on the page. */
export const burstClock = {
  last: null as number | null,
  record(at: number) {
    this.last = at;
  },
  reset() {
    this.last = null;
  },
};
