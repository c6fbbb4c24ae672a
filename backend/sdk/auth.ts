// Accounts: the signed-in user of an app, its session kept in the page's storage and refreshed, and every
// account operation of uvo-backend's /v1/auth/ API, with the names and behaviour of the hosted SDK's
// modular web API. The session itself is auth/session.ts, the providers auth/providers.ts.

import type { App } from "./app";
import { AuthError, messageFor } from "./auth/errors";
import { requestJson } from "./auth/http";
import { openSignInPopup, type PopupAnswer } from "./auth/popup";
import { GoogleAuthProvider, OAuthProvider, oauthCredential } from "./auth/providers";
import { AuthImpl, UserImpl, impl, instances, type ServerSession } from "./auth/session";
import {
  browserLocalPersistence,
  type Auth,
  type AuthCredential,
  type AuthDependencies,
  type NextOrObserver,
  type OAuthCredential,
  type Unsubscribe,
  type User,
  type UserCredential,
} from "./auth/types";

export { AuthError } from "./auth/errors";
export { GoogleAuthProvider, OAuthProvider } from "./auth/providers";
export {
  browserLocalPersistence,
  browserPopupRedirectResolver,
  browserSessionPersistence,
  inMemoryPersistence,
  indexedDBLocalPersistence,
} from "./auth/types";
export type {
  Auth,
  AuthCredential,
  AuthDependencies,
  IdTokenResult,
  NextOrObserver,
  OAuthCredential,
  Persistence,
  Unsubscribe,
  User,
  UserCredential,
  UserInfo,
  UserMetadata,
} from "./auth/types";

/** The authentication instance of `app` with its standard persistence (the page's local storage) and popups. */
export function getAuth(app: App): Auth {
  let auth = instances.get(app.name);
  if (!auth) {
    auth = new AuthImpl(app, { persistence: browserLocalPersistence, popupRedirectResolver: "popup" });
    instances.set(app.name, auth);
  }
  return auth;
}

/** Creates the authentication instance of `app` with the given persistence (and popups only when given). */
export function initializeAuth(app: App, deps: AuthDependencies = {}): Auth {
  const existing = instances.get(app.name);
  if (existing) return existing;
  const auth = new AuthImpl(app, deps);
  instances.set(app.name, auth);
  return auth;
}

function observer(nextOrObserver: NextOrObserver<User | null>): (u: User | null) => void {
  return typeof nextOrObserver === "function" ? nextOrObserver : (u) => nextOrObserver.next?.(u);
}

/**
 * Calls `next` once with the state restored from storage, then on every sign-in, sign-out and change of
 * user (not on token refreshes). Returns the function that stops the calls.
 */
export function onAuthStateChanged(
  auth: Auth,
  nextOrObserver: NextOrObserver<User | null>,
  error?: (e: Error) => void,
): Unsubscribe {
  const onError =
    error ?? (typeof nextOrObserver === "function" ? undefined : nextOrObserver.error?.bind(nextOrObserver));
  return impl(auth).onStateChange(observer(nextOrObserver), onError);
}

/** As onAuthStateChanged, and also whenever the ID token is renewed. */
export function onIdTokenChanged(auth: Auth, nextOrObserver: NextOrObserver<User | null>): Unsubscribe {
  return impl(auth).onTokenChange(observer(nextOrObserver));
}

function credentialResult(user: UserImpl, session: ServerSession, providerId: string | null): UserCredential {
  return {
    user,
    providerId,
    operationType: "signIn",
    _tokenResponse: {
      oauthIdToken: session.oauthIdToken,
      oauthAccessToken: session.oauthAccessToken,
      isNewUser: session.isNewUser,
    },
  };
}

export async function createUserWithEmailAndPassword(
  auth: Auth,
  email: string,
  password: string,
): Promise<UserCredential> {
  const a = impl(auth);
  const session = await requestJson<ServerSession>(a.url("/v1/auth/signUp"), { email, password });
  return credentialResult(await a._signIn(session), session, null);
}

export async function signInWithEmailAndPassword(auth: Auth, email: string, password: string): Promise<UserCredential> {
  const a = impl(auth);
  const session = await requestJson<ServerSession>(a.url("/v1/auth/signInWithPassword"), { email, password });
  return credentialResult(await a._signIn(session), session, null);
}

export async function signInWithCredential(auth: Auth, credential: AuthCredential): Promise<UserCredential> {
  const a = impl(auth);
  const c = credential as OAuthCredential;
  if (!c.idToken) throw new AuthError("auth/invalid-credential", messageFor("auth/invalid-credential"));
  const session = await requestJson<ServerSession>(a.url("/v1/auth/signInWithIdp"), {
    providerId: c.providerId,
    idToken: c.idToken,
    accessToken: c.accessToken ?? "",
  });
  return credentialResult(await a._signIn(session), session, c.providerId);
}

export async function signOut(auth: Auth): Promise<void> {
  await impl(auth)._signOut();
}

export async function updateProfile(
  user: User,
  profile: { displayName?: string | null; photoURL?: string | null },
): Promise<void> {
  const u = user as UserImpl;
  const a = (u as unknown as { auth: AuthImpl }).auth;
  const body: Record<string, string | null> = {};
  if (profile.displayName !== undefined) body.displayName = profile.displayName;
  if (profile.photoURL !== undefined) body.photoURL = profile.photoURL;
  const token = await u.getIdToken();
  const session = await requestJson<ServerSession>(a.url("/v1/auth/update"), body, token);
  await a._update(u, session);
}

export async function deleteUser(user: User): Promise<void> {
  const u = user as UserImpl;
  const a = (u as unknown as { auth: AuthImpl }).auth;
  await a._delete(u);
}

export async function sendPasswordResetEmail(auth: Auth, email: string): Promise<void> {
  await requestJson(impl(auth).url("/v1/auth/sendPasswordResetEmail"), { email });
}

export async function getIdToken(user: User, forceRefresh = false): Promise<string> {
  return user.getIdToken(forceRefresh);
}

export async function reload(user: User): Promise<void> {
  return user.reload();
}

let pendingPopup: { cancel: () => void } | null = null;

/**
 * Opens the auth domain's sign-in page in a popup and signs in with the ID token it sends back. A second
 * call while one is open fails the first with "auth/cancelled-popup-request"; closing the popup fails
 * with "auth/popup-closed-by-user".
 */
export async function signInWithPopup(
  auth: Auth,
  provider: GoogleAuthProvider | OAuthProvider,
  _resolver?: unknown,
): Promise<UserCredential> {
  void _resolver;
  const a = impl(auth);
  if (a.deps.popupRedirectResolver === undefined) {
    throw new AuthError(
      "auth/operation-not-supported-in-this-environment",
      messageFor("auth/operation-not-supported-in-this-environment"),
    );
  }
  pendingPopup?.cancel();
  const attempt = openSignInPopup(a.app.backendOrigin, provider.providerId, provider.getScopes());
  pendingPopup = attempt;
  let answer: PopupAnswer;
  try {
    answer = await attempt.result;
  } finally {
    if (pendingPopup === attempt) pendingPopup = null;
  }
  const credential = oauthCredential(provider.providerId, {
    idToken: answer.idToken,
    accessToken: answer.accessToken || undefined,
  });
  return signInWithCredential(auth, credential);
}

/**
 * Closes the sign-in popup that is still open, if any: its signInWithPopup fails with
 * "auth/cancelled-popup-request" and the popup can no longer sign anyone in (a caller's time-out).
 */
export function cancelSignInPopup(): void {
  pendingPopup?.cancel();
}

/** Forgets every auth instance (tests: a fresh page load). */
export function _resetAuthInstancesForTests(): void {
  instances.clear();
}
