// The sign-in popup: opens the server's /__/auth/handler page and waits for the provider's ID token it
// posts back to this window.

import { AuthError, messageFor } from "./errors";

export interface PopupAnswer {
  idToken: string;
  accessToken: string;
}

export interface PopupAttempt {
  result: Promise<PopupAnswer>;
  /** Ends the attempt with "auth/cancelled-popup-request" (another popup was asked for). */
  cancel(): void;
}

interface ResultMessage {
  type?: string;
  providerId?: string;
  idToken?: string;
  accessToken?: string;
  error?: string;
  message?: string;
}

/** How often a closed popup is looked for. */
const CLOSED_POLL_MS = 500;

export function openSignInPopup(backendOrigin: string, providerId: string, scopes: string[]): PopupAttempt {
  let settle: { resolve: (a: PopupAnswer) => void; reject: (e: Error) => void } | null = null;
  const result = new Promise<PopupAnswer>((resolve, reject) => {
    settle = { resolve, reject };
  });
  let done = false;
  let timer: ReturnType<typeof setInterval> | undefined;
  let popup: Window | null = null;
  const finish = (fn: () => void) => {
    if (done) return;
    done = true;
    if (timer !== undefined) clearInterval(timer);
    window.removeEventListener("message", onMessage);
    fn();
  };
  const fail = (code: string, message = messageFor(code)) => finish(() => settle!.reject(new AuthError(code, message)));

  const expectedOrigin = new URL(backendOrigin).origin;
  function onMessage(event: MessageEvent) {
    if (event.origin !== expectedOrigin || (popup && event.source !== popup)) return;
    const data = event.data as ResultMessage;
    if (!data || data.type !== "uvo-auth-result") return;
    if (data.error) {
      fail(data.error, data.message || messageFor(data.error));
      return;
    }
    if (!data.idToken) {
      fail("auth/invalid-credential");
      return;
    }
    finish(() => settle!.resolve({ idToken: data.idToken!, accessToken: data.accessToken ?? "" }));
  }

  if (typeof window === "undefined") {
    fail("auth/operation-not-supported-in-this-environment");
    return { result, cancel: () => undefined };
  }
  window.addEventListener("message", onMessage);
  const params = new URLSearchParams({ providerId, origin: window.location.origin, scopes: scopes.join(" ") });
  const width = 500;
  const height = 620;
  const left = Math.max(0, (window.screen?.availWidth ?? width) / 2 - width / 2);
  const top = Math.max(0, (window.screen?.availHeight ?? height) / 2 - height / 2);
  popup = window.open(
    `${backendOrigin}/__/auth/handler?${params.toString()}`,
    `uvo-auth-popup-${Math.random().toString(36).slice(2)}`,
    `popup=yes,width=${width},height=${height},left=${left},top=${top}`,
  );
  if (!popup) {
    fail("auth/popup-blocked");
  } else {
    timer = setInterval(() => {
      // Give a message posted just before closing the chance to arrive first.
      if (popup?.closed) setTimeout(() => fail("auth/popup-closed-by-user"), CLOSED_POLL_MS);
    }, CLOSED_POLL_MS);
  }
  return {
    result,
    cancel() {
      if (done) return;
      fail("auth/cancelled-popup-request");
      try {
        popup?.close();
      } catch {
        /* already closed */
      }
    },
  };
}
