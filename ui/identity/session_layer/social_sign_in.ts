// A Google or Apple sign-in, made the way the platform allows: the native bridge in the mobile shell, the
// system-browser hand-off in the desktop shell, the backend's popup (bounded by 90,000 ms) in a browser.

import {
  GoogleAuthProvider,
  OAuthProvider,
  cancelSignInPopup,
  signInWithCredential,
  signInWithPopup,
  type AuthCredential,
  type User,
  type UserCredential,
} from "@/backend/sdk/auth";
import { appleProvider, auth, googleProvider } from "@/data/backend/auth";
import { isDesktopShell, isNativePlatform } from "@/ui/frame";
import { nativeAuth } from "./native_auth";
import { POPUP_TIMEOUT_MS, withPopupTimeout } from "./popup_timeout";

export type SocialProvider = "google" | "apple";

export const PROVIDER_DISPLAY_NAMES: Record<SocialProvider, string> = { google: "Google", apple: "Apple" };

interface Tokens {
  idToken: string;
  accessToken?: string | null;
  rawNonce?: string | null;
}

/** The backend credential of a provider's tokens. */
export function credentialOf(provider: SocialProvider, tokens: Tokens): AuthCredential {
  if (provider === "google") return GoogleAuthProvider.credential(tokens.idToken, tokens.accessToken ?? null);
  return new OAuthProvider("apple.com").credential({ idToken: tokens.idToken, rawNonce: tokens.rawNonce ?? undefined });
}

async function nativeTokens(provider: SocialProvider): Promise<Tokens> {
  const bridge = nativeAuth();
  const result = provider === "google" ? await bridge.signInWithGoogle() : await bridge.signInWithApple();
  const credential = result.credential;
  if (!credential?.idToken) throw new Error(`${PROVIDER_DISPLAY_NAMES[provider]} sign-in did not return a credential.`);
  return { idToken: credential.idToken, accessToken: credential.accessToken, rawNonce: credential.nonce };
}

async function desktopTokens(provider: SocialProvider): Promise<Tokens> {
  // The hand-off is loaded only when first needed.
  const { signInWithDesktopBrowser } = await import("@/ui/frame/desktop_signin/sign_in_with_desktop_browser");
  const result = await signInWithDesktopBrowser(provider);
  return { idToken: result.idToken, accessToken: result.accessToken, rawNonce: result.rawNonce };
}

/** Signs in to the backend with `provider`; rejects with the error whose message the caller shows. */
export async function signInWithSocialProvider(provider: SocialProvider): Promise<UserCredential> {
  if (isNativePlatform()) return signInWithCredential(auth, credentialOf(provider, await nativeTokens(provider)));
  if (isDesktopShell()) return signInWithCredential(auth, credentialOf(provider, await desktopTokens(provider)));
  // On time-out the popup is closed: finished later it would sign in behind the toast.
  return withPopupTimeout(
    signInWithPopup(auth, provider === "google" ? googleProvider : appleProvider),
    POPUP_TIMEOUT_MS,
    cancelSignInPopup,
  );
}

const SOCIAL_PROVIDER_IDS = new Set(["google.com", "apple.com"]);

/**
 * Whether `account` signs in only with Google or Apple. Such an account gets its profile from the role dialog
 * alone (terms, date of birth, guardian), never a default one made behind it.
 */
export function isSocialOnlyAccount(account: Pick<User, "providerData">): boolean {
  const providers = account.providerData ?? [];
  return providers.length > 0 && providers.every((p) => SOCIAL_PROVIDER_IDS.has(p.providerId));
}

/** Signs out of the native bridge (mobile shell only); a failure is ignored. */
export async function signOutNative(): Promise<void> {
  if (!isNativePlatform()) return;
  try {
    await nativeAuth().signOut();
  } catch {
    // The backend sign-out that follows is what counts.
  }
}
