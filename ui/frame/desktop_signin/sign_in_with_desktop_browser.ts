// Google or Apple sign-in from the desktop program: the system browser signs in on the hosted web app's
// `/auth/desktop` page and hands the provider's tokens back through a "redovivid://auth-callback" address.

import { loadSignInBridges } from "../bridge";
import { settings } from "@/data/config";
import {
  HAND_OFF_TIMEOUT_MS,
  TIMED_OUT_MESSAGE,
  handOffAddress,
  makeRequestState,
  readAnswer,
  withoutOtherAttempts,
  type HandOffProvider,
  type HandOffResult,
} from "./hand_off";

export type { HandOffResult } from "./hand_off";

function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}

/**
 * Opens the hand-off page in the system browser and completes with the tokens of the answer carrying this
 * attempt's request state; fails with the message to show when the answer says so, or after 300,000 ms.
 */
export async function signInWithDesktopBrowser(
  provider: HandOffProvider,
  webAppUrl: string = settings.webAppUrl,
): Promise<HandOffResult> {
  const b = await loadSignInBridges();
  const state = makeRequestState();
  const address = handOffAddress(webAppUrl, provider, state);

  return new Promise<HandOffResult>((resolve, reject) => {
    let settled = false;
    let stopListening: (() => Promise<void>) | null = null;
    const stop = (fn: () => Promise<void>) => void fn().catch(() => undefined);

    const settle = (finish: () => void) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (stopListening) stop(stopListening);
      finish();
    };
    const fail = (error: unknown) => settle(() => reject(asError(error)));
    const timer = setTimeout(() => fail(new Error(TIMED_OUT_MESSAGE)), HAND_OFF_TIMEOUT_MS);

    const handleAnswer = (urls: string[]) => {
      if (settled || !Array.isArray(urls)) return;
      const outcome = readAnswer(urls, state);
      if (outcome.kind === "failed") fail(new Error(outcome.message));
      else if (outcome.kind === "completed") settle(() => resolve(outcome.result));
    };

    void (async () => {
      try {
        const unlisten = await b.onOpenUrl(handleAnswer);
        if (settled) stop(unlisten);
        else stopListening = unlisten;
        const current = await b.getCurrent();
        if (current && current.length > 0) handleAnswer(withoutOtherAttempts(current, state));
        if (!settled) await b.openUrl(address);
      } catch (error) {
        fail(error);
      }
    })();
  });
}
