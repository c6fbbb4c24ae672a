// What the `/auth/desktop` page decides without a window: the provider, the answer address and which
// failures leave the page usable.

import { SCHEME_PREFIX, type HandOffProvider } from "./hand_off";

export const WRONG_REDIRECT_MESSAGE = "This page can only be used from the Uvo Studio desktop app.";
export const FAILED_MESSAGE = "Sign-in failed. Please try again.";

export function pageProvider(value: string | null): HandOffProvider {
  return value === "apple" ? "apple" : "google";
}

export function providerDisplayName(provider: HandOffProvider): string {
  return provider === "apple" ? "Apple" : "Google";
}

/** The answer fields, in order: the provider and its tokens, or only the error. */
export type AnswerFields =
  { provider: HandOffProvider; idToken: string; accessToken?: string | null } | { error: string };

export function isRedirectAllowed(redirect: string): boolean {
  return redirect.startsWith(SCHEME_PREFIX);
}

/** `redirect` + "#" + the answer fields + "&state=" + the request state. */
export function returnAddress(redirect: string, fields: AnswerFields, state: string): string {
  let query: string;
  if ("error" in fields) query = "error=" + encodeURIComponent(fields.error);
  else {
    query = "provider=" + fields.provider + "&id_token=" + encodeURIComponent(fields.idToken);
    if (fields.accessToken) query += "&access_token=" + encodeURIComponent(fields.accessToken);
  }
  return redirect + "#" + query + "&state=" + encodeURIComponent(state);
}

/** A closed or cancelled popup: the page stays so the user can try again, and nothing is sent back. */
export function isCancelledPopup(error: unknown): boolean {
  const { code, message } = (error ?? {}) as { code?: unknown; message?: unknown };
  if (code === "auth/popup-closed-by-user" || code === "auth/cancelled-popup-request") return true;
  const text = typeof message === "string" ? message.toLowerCase() : "";
  return text.includes("cancel") || text.includes("closed");
}

/** The error's message, or "" when it has none. */
export function errorMessage(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" ? message : "";
}
