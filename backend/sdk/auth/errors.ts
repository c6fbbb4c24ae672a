// The error every auth operation rejects with: `code` is "auth/…" as the hosted SDK names it, `message`
// the server's readable text.

export class AuthError extends Error {
  readonly customData: Record<string, unknown>;
  constructor(
    readonly code: string,
    message: string,
    customData: Record<string, unknown> = {},
  ) {
    super(message);
    this.name = "FirebaseError";
    this.customData = customData;
  }
}

const MESSAGES: Record<string, string> = {
  "auth/network-request-failed": "A network error occurred. Check the connection and try again.",
  "auth/internal-error": "An internal error occurred. Please try again.",
  "auth/invalid-credential": "The supplied credential is malformed or has expired.",
  "auth/popup-closed-by-user": "The popup has been closed by the user before finalizing the operation.",
  "auth/cancelled-popup-request": "This operation has been cancelled due to another conflicting popup being opened.",
  "auth/popup-blocked": "Unable to establish a connection with the popup. It may have been blocked by the browser.",
  "auth/operation-not-supported-in-this-environment":
    "This operation is not supported in the environment this application is running on.",
};

/** The readable text of a client-side error code. */
export function messageFor(code: string): string {
  return MESSAGES[code] ?? "An error occurred. Please try again.";
}
