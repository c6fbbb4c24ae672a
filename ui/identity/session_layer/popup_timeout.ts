// The bound on a browser sign-in popup: the popup races a 90,000 ms timer.

export const POPUP_TIMEOUT_MS = 90_000;

export class PopupTimeoutError extends Error {
  constructor() {
    super("Sign-in timed out. Please try again.");
    this.name = "PopupTimeoutError";
  }
}

/**
 * Settles as `attempt` does, or fails with PopupTimeoutError when `ms` pass first; the timer ends with the attempt.
 * `onTimeout` runs when the time is up (it closes the popup, so that it cannot finish the sign-in later).
 */
export function withPopupTimeout<T>(
  attempt: Promise<T>,
  ms: number = POPUP_TIMEOUT_MS,
  onTimeout?: () => void,
): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      reject(new PopupTimeoutError());
      onTimeout?.();
    }, ms);
  });
  return Promise.race([attempt, timeout]).finally(() => clearTimeout(timer));
}
