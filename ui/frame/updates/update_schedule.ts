// When the desktop program looks for updates, what an offer or a dismissal does to the banner, and how
// download progress becomes a percentage. Pure: the banner component wires it to React and the window.

export const FIRST_CHECK_DELAY_MS = 3_000;
export const CHECK_INTERVAL_MS = 14_400_000; // four hours
export const DISMISS_SNOOZE_MS = 86_400_000; // 24 hours

/** What the banner needs of an offered update. */
export interface OfferedUpdate {
  version: string;
  body?: string | null;
}

export type BannerState<U extends OfferedUpdate = OfferedUpdate> =
  | { kind: "idle" }
  | { kind: "available"; update: U }
  | { kind: "downloading"; pct: number | null }
  | { kind: "error"; message: string };

/** The last offer the user put away, and when. */
export interface DismissedOffer {
  version: string;
  at: number;
}

/** True while an offer of `version` stays hidden: the same version was dismissed less than 24 hours ago. */
export function isSnoozed(dismissed: DismissedOffer | null, version: string, now: number): boolean {
  return dismissed !== null && dismissed.version === version && now - dismissed.at < DISMISS_SNOOZE_MS;
}

/** The banner after a check found `update`: shown unless snoozed, never interrupting a download. */
export function offerUpdate<U extends OfferedUpdate>(
  state: BannerState<U>,
  update: U,
  dismissed: DismissedOffer | null,
  now: number,
): BannerState<U> {
  if (isSnoozed(dismissed, update.version, now)) return state;
  if (state.kind === "downloading") return state;
  return { kind: "available", update };
}

/** "Later", the close button and "Dismiss": back to idle, remembering an offered version. */
export function dismissBanner<U extends OfferedUpdate>(
  state: BannerState<U>,
  previous: DismissedOffer | null,
  now: number,
): { state: BannerState<U>; dismissed: DismissedOffer | null } {
  const dismissed = state.kind === "available" ? { version: state.update.version, at: now } : previous;
  return { state: { kind: "idle" }, dismissed };
}

/** Whole percentage of a download, or null while no total size is known. */
export function downloadPercent(downloaded: number, total: number | null | undefined): number | null {
  if (total === null || total === undefined || !Number.isFinite(total) || total < 0) return null;
  if (total === 0) return 100;
  return Math.min(100, Math.max(0, Math.round((downloaded / total) * 100)));
}

/** True when gaining focus should check: a check has started before and at least four hours ago. */
export function focusCheckDue(lastCheckStartedAt: number | null, now: number): boolean {
  return lastCheckStartedAt !== null && now - lastCheckStartedAt >= CHECK_INTERVAL_MS;
}

/** The parts of the window the schedule listens to. */
export interface FocusSource {
  addEventListener(type: "focus", listener: () => void): void;
  removeEventListener(type: "focus", listener: () => void): void;
}

/**
 * Runs `check` 3,000 ms from now, then every four hours, and when `focusSource` gains focus four hours or
 * more after the last check started. Returns the function that stops all of it.
 */
export function startCheckSchedule(options: {
  check: () => void;
  lastCheckStartedAt: () => number | null;
  focusSource: FocusSource;
  now?: () => number;
}): () => void {
  const now = options.now ?? (() => Date.now());
  const first = setTimeout(options.check, FIRST_CHECK_DELAY_MS);
  const every = setInterval(options.check, CHECK_INTERVAL_MS);
  const onFocus = () => {
    if (focusCheckDue(options.lastCheckStartedAt(), now())) options.check();
  };
  options.focusSource.addEventListener("focus", onFocus);
  return () => {
    clearTimeout(first);
    clearInterval(every);
    options.focusSource.removeEventListener("focus", onFocus);
  };
}
