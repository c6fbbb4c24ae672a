// Whether a welcome card shows, from what the browser remembers of it.

export const welcomeKey = (id: string) => `amp:welcome:${id}`;
export const welcomeSessionKey = (id: string) => `amp:welcome:${id}:session`;

export interface WelcomeDecision {
  show: boolean;
  /** Write "seen" to the local key (first sight of the card in this browser). */
  markSeen: boolean;
  /** Write "1" to the session flag. */
  markSession: boolean;
}

const HIDDEN: WelcomeDecision = { show: false, markSeen: false, markSession: false };

/**
 * `local` is the value of "amp:welcome:<id>", `session` that of the session flag (null when absent or
 * unreadable). A first-session-only card shows throughout the browser session in which it was first seen.
 */
export function decideWelcome(
  local: string | null,
  session: string | null,
  firstSessionOnly: boolean,
): WelcomeDecision {
  if (local === "dismissed") return HIDDEN;
  if (firstSessionOnly && local === "seen" && session !== "1") return HIDDEN;
  return { show: true, markSeen: local === null, markSession: true };
}
