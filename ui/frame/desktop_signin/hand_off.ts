// The pieces of the desktop sign-in hand-off that need no window: the request state, the hand-off address
// opened in the system browser, and reading the answer address the browser sends back.

export type HandOffProvider = "google" | "apple";

export const RETURN_ADDRESS = "redovivid://auth-callback";
export const SCHEME_PREFIX = "redovivid://";
export const HAND_OFF_TIMEOUT_MS = 300_000;

export const TIMED_OUT_MESSAGE = "Sign-in timed out. Please try again.";
export const MISMATCH_MESSAGE = "Sign-in response did not match this request. Please try again.";
export const NO_CREDENTIAL_MESSAGE = "Sign-in did not return a credential.";

/** The answer handed to the session layer. */
export interface HandOffResult {
  provider: string;
  idToken: string;
  accessToken?: string;
  rawNonce?: string;
}

export type AnswerOutcome =
  { kind: "none" } | { kind: "failed"; message: string } | { kind: "completed"; result: HandOffResult };

/** 16 bytes from the cryptographic random source as 32 lower-case hexadecimal digits. */
export function makeRequestState(bytes: Uint8Array = crypto.getRandomValues(new Uint8Array(16))): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** The hosted web app's `/auth/desktop` page for this attempt; `base` loses one trailing "/". */
export function handOffAddress(base: string, provider: HandOffProvider, state: string): string {
  const root = base.endsWith("/") ? base.slice(0, -1) : base;
  return (
    root +
    "/auth/desktop/?provider=" +
    encodeURIComponent(provider) +
    "&redirect=" +
    encodeURIComponent(RETURN_ADDRESS) +
    "&state=" +
    encodeURIComponent(state)
  );
}

/** The fields after the first "#" of `address`, read as a query string (none without a "#"). */
export function fragmentParams(address: string): URLSearchParams {
  const hash = address.indexOf("#");
  return new URLSearchParams(hash < 0 ? "" : address.slice(hash + 1));
}

/** What the first "redovivid://" address among `urls` says about the attempt with request state `state`. */
export function readAnswer(urls: readonly string[], state: string): AnswerOutcome {
  const answer = urls.find((u) => typeof u === "string" && u.startsWith(SCHEME_PREFIX));
  if (answer === undefined) return { kind: "none" };
  const params = fragmentParams(answer);
  if (params.get("state") !== state) return { kind: "failed", message: MISMATCH_MESSAGE };
  const error = params.get("error");
  if (error !== null) return { kind: "failed", message: error };
  const idToken = params.get("id_token");
  if (!idToken) return { kind: "failed", message: NO_CREDENTIAL_MESSAGE };
  const result: HandOffResult = { provider: params.get("provider") || "google", idToken };
  const accessToken = params.get("access_token");
  if (accessToken) result.accessToken = accessToken;
  const nonce = params.get("nonce");
  if (nonce) result.rawNonce = nonce;
  return { kind: "completed", result };
}

/**
 * The current deep link keeps the answer of an earlier attempt for the rest of the run: answer addresses
 * carrying another request state are dropped rather than failing this attempt.
 */
export function withoutOtherAttempts(urls: readonly string[], state: string): string[] {
  return urls.filter((u) => !u.startsWith(SCHEME_PREFIX) || fragmentParams(u).get("state") === state);
}
