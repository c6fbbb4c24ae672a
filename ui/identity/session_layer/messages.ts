// The texts the session layer shows for failed account operations, chosen by the error's code.

interface CodedError {
  code?: unknown;
  message?: unknown;
}

function codeOf(error: unknown): string | undefined {
  const code = (error as CodedError | null)?.code;
  return typeof code === "string" && code !== "" ? code : undefined;
}

function messageOf(error: unknown): string | undefined {
  const message = (error as CodedError | null)?.message;
  return typeof message === "string" && message !== "" ? message : undefined;
}

const SIGN_IN_TEXTS: Record<string, string> = {
  "auth/invalid-credential": "Invalid email or password. Please check your credentials and try again.",
  "auth/user-not-found": "No account found with this email. Please sign up or use a different email.",
  "auth/wrong-password": "Incorrect password. Please try again.",
  "auth/user-disabled": "This account has been disabled. Please contact support.",
  "auth/too-many-requests":
    "Access to this account has been temporarily disabled due to many failed login attempts. You can immediately restore it by resetting your password or you can try again later.",
};

/** The description of the "Sign In Error" toast after an e-mail sign-in failed. */
export function signInErrorText(error: unknown): string {
  const code = codeOf(error);
  if (code === undefined) return messageOf(error) ?? "An unexpected error occurred during sign-in. Please try again.";
  return SIGN_IN_TEXTS[code] ?? messageOf(error) ?? "An error occurred during sign in.";
}

const SIGN_UP_TEXTS: Record<string, string> = {
  "auth/email-already-in-use": "This email is already in use. Please try signing in or use a different email.",
  "auth/weak-password": "The password is too weak. Please choose a stronger password.",
};

/** The description of the "Sign Up Error" toast. */
export function signUpErrorText(error: unknown): string {
  const code = codeOf(error);
  return (code && SIGN_UP_TEXTS[code]) || messageOf(error) || "Failed to create account. Please try again.";
}

/** The description of the "Error" toast after the password-reset mail could not be requested. */
export function passwordResetErrorText(error: unknown): string {
  return codeOf(error) === "auth/user-not-found"
    ? "No user found with this email address."
    : "Failed to send password reset email. Please try again.";
}

/** The error's own message, else `fallback`. */
export function messageOr(error: unknown, fallback: string): string {
  return messageOf(error) ?? fallback;
}

/** True when an Apple sign-in ended because the user closed the Apple sheet: nothing is shown then. */
export function isAppleCancel(error: unknown): boolean {
  const code = (error as CodedError | null)?.code;
  if (code === "1001" || code === 1001) return true;
  return (messageOf(error) ?? "").toLowerCase().includes("cancel");
}

/** True when the account deletion was refused because the sign-in is too old. */
export function needsRecentLogin(error: unknown): boolean {
  return codeOf(error) === "auth/requires-recent-login";
}
