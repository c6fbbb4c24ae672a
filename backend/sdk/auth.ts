// Accounts: the signed-in user of an app, its session kept in the page's storage and refreshed, and every
// account operation of uvo-backend's /v1/auth/ API, with the names and behaviour of the hosted SDK's
// modular web API.

import type { App } from "./app";
import { notifyTokenChange, setTokenProvider } from "./internal/token";
import { AuthError, messageFor } from "./auth/errors";
import { requestJson } from "./auth/http";
import { openSignInPopup, type PopupAnswer } from "./auth/popup";
import { sessionStorageFor, type KeyValueStorage } from "./auth/storage";

export { AuthError } from "./auth/errors";

export interface UserInfo {
  uid: string;
  email: string | null;
  displayName: string | null;
  photoURL: string | null;
  providerId: string;
}

export interface UserMetadata {
  creationTime?: string;
  lastSignInTime?: string;
}

export interface IdTokenResult {
  token: string;
  expirationTime: string;
  issuedAtTime: string;
  authTime: string;
  signInProvider: string | null;
  claims: Record<string, unknown>;
}

export interface User extends UserInfo {
  readonly emailVerified: boolean;
  readonly isAnonymous: boolean;
  readonly metadata: UserMetadata;
  readonly providerData: UserInfo[];
  readonly refreshToken: string;
  getIdToken(forceRefresh?: boolean): Promise<string>;
  getIdTokenResult(forceRefresh?: boolean): Promise<IdTokenResult>;
  reload(): Promise<void>;
  delete(): Promise<void>;
  toJSON(): object;
}

export interface Persistence {
  readonly type: "LOCAL" | "SESSION" | "NONE";
}

export interface AuthDependencies {
  persistence?: Persistence | Persistence[];
  popupRedirectResolver?: unknown;
}

export interface Auth {
  readonly app: App;
  readonly name: string;
  readonly currentUser: User | null;
  /** Completes once the session kept in storage has been restored. */
  authStateReady(): Promise<void>;
}

export interface AuthCredential {
  readonly providerId: string;
  readonly signInMethod: string;
}

export interface OAuthCredential extends AuthCredential {
  readonly idToken?: string;
  readonly accessToken?: string;
  readonly rawNonce?: string;
}

export interface UserCredential {
  user: User;
  providerId: string | null;
  operationType: "signIn" | "link" | "reauthenticate";
  /** The provider's own tokens, kept so that credentialFromResult can rebuild the credential. */
  readonly _tokenResponse?: { oauthIdToken?: string; oauthAccessToken?: string; isNewUser?: boolean };
}

export type NextOrObserver<T> = ((value: T) => void) | { next?: (value: T) => void; error?: (e: Error) => void };
export type Unsubscribe = () => void;

export const indexedDBLocalPersistence: Persistence = Object.freeze({ type: "LOCAL" as const });
export const browserLocalPersistence: Persistence = Object.freeze({ type: "LOCAL" as const });
export const browserSessionPersistence: Persistence = Object.freeze({ type: "SESSION" as const });
export const inMemoryPersistence: Persistence = Object.freeze({ type: "NONE" as const });
export const browserPopupRedirectResolver = "popup";

/** What is kept in storage for a signed-in user (the hosted SDK keeps the same kind of record). */
interface StoredUser {
  uid: string;
  email: string | null;
  displayName: string | null;
  photoURL: string | null;
  emailVerified: boolean;
  providerData: { providerId: string }[];
  createdAt?: number;
  lastLoginAt?: number;
  signInProvider: string | null;
  idToken: string;
  refreshToken: string;
  /** Epoch milliseconds when the ID token expires. */
  expirationTime: number;
}

interface ServerUser {
  uid: string;
  email: string | null;
  displayName: string | null;
  photoURL: string | null;
  emailVerified: boolean;
  providerData?: { providerId: string }[];
  createdAt?: number;
  lastLoginAt?: number;
}

interface ServerSession {
  user: ServerUser;
  idToken: string;
  refreshToken?: string;
  expiresIn: number;
  providerId: string;
  isNewUser?: boolean;
  oauthIdToken?: string;
  oauthAccessToken?: string;
}

/** Renew the ID token this long before it expires. */
const REFRESH_MARGIN_MS = 5 * 60 * 1000;

function decodeClaims(token: string): Record<string, unknown> {
  try {
    const part = token.split(".")[1] ?? "";
    const b64 = part.replace(/-/g, "+").replace(/_/g, "/").padEnd(Math.ceil(part.length / 4) * 4, "=");
    const json = typeof atob === "function" ? atob(b64) : Buffer.from(b64, "base64").toString("binary");
    const text = decodeURIComponent(
      Array.from(json, (c) => "%" + c.charCodeAt(0).toString(16).padStart(2, "0")).join(""),
    );
    return JSON.parse(text) as Record<string, unknown>;
  } catch {
    return {};
  }
}

class UserImpl implements User {
  readonly isAnonymous = false;
  readonly providerId = "firebase";

  constructor(
    private readonly auth: AuthImpl,
    public data: StoredUser,
  ) {}

  get uid() {
    return this.data.uid;
  }
  get email() {
    return this.data.email;
  }
  get displayName() {
    return this.data.displayName;
  }
  get photoURL() {
    return this.data.photoURL;
  }
  get emailVerified() {
    return this.data.emailVerified;
  }
  get refreshToken() {
    return this.data.refreshToken;
  }
  get metadata(): UserMetadata {
    return {
      creationTime: this.data.createdAt ? new Date(this.data.createdAt).toUTCString() : undefined,
      lastSignInTime: this.data.lastLoginAt ? new Date(this.data.lastLoginAt).toUTCString() : undefined,
    };
  }
  get providerData(): UserInfo[] {
    return this.data.providerData.map((p) => ({
      providerId: p.providerId,
      uid: this.data.uid,
      email: this.data.email,
      displayName: this.data.displayName,
      photoURL: this.data.photoURL,
    }));
  }

  getIdToken(forceRefresh = false): Promise<string> {
    return this.auth._idTokenOf(this, forceRefresh);
  }

  async getIdTokenResult(forceRefresh = false): Promise<IdTokenResult> {
    const token = await this.getIdToken(forceRefresh);
    const claims = decodeClaims(token);
    const at = (k: string) => new Date(Number(claims[k] ?? 0) * 1000).toUTCString();
    const firebase = (claims.firebase ?? {}) as { sign_in_provider?: string };
    return {
      token,
      claims,
      expirationTime: at("exp"),
      issuedAtTime: at("iat"),
      authTime: at("auth_time"),
      signInProvider: firebase.sign_in_provider ?? null,
    };
  }

  reload(): Promise<void> {
    return this.auth._reload(this);
  }

  delete(): Promise<void> {
    return deleteUser(this);
  }

  toJSON(): object {
    return { ...this.data, stsTokenManager: undefined };
  }
}

type Listener = (user: User | null) => void;

class AuthImpl implements Auth {
  currentUser: UserImpl | null = null;
  readonly name: string;
  private readonly stateListeners = new Set<Listener>();
  private readonly tokenListeners = new Set<Listener>();
  private readonly storage: KeyValueStorage;
  private readonly key: string;
  private readonly ready: Promise<void>;
  private refreshing: Promise<string> | null = null;
  /** Bumped on every user change; an operation that started under another generation does not apply. */
  private generation = 0;

  constructor(
    readonly app: App,
    readonly deps: AuthDependencies,
  ) {
    this.name = app.name;
    const persistence = Array.isArray(deps.persistence) ? deps.persistence[0] : deps.persistence;
    this.storage = sessionStorageFor(persistence?.type ?? "LOCAL");
    this.key = `uvo:authUser:${app.options.apiKey}:${app.name}`;
    this.ready = this.restore();
    setTokenProvider(app, async () => {
      await this.ready;
      return this.currentUser ? this.currentUser.getIdToken() : null;
    });
  }

  authStateReady(): Promise<void> {
    return this.ready;
  }

  private async restore(): Promise<void> {
    try {
      await this.restoreFromStorage();
    } finally {
      this.lastNotifiedUid = this.currentUser?.uid ?? null;
    }
  }

  private async restoreFromStorage(): Promise<void> {
    try {
      const text = await this.storage.get(this.key);
      if (!text) return;
      const data = JSON.parse(text) as StoredUser;
      if (data && typeof data.uid === "string" && typeof data.refreshToken === "string") {
        this.currentUser = new UserImpl(this, data);
      }
    } catch {
      await this.storage.remove(this.key);
    }
  }

  url(path: string): string {
    return `${this.app.backendOrigin}${path}`;
  }

  /** Subscribes a listener that is called once the restored state is known, then on every change. */
  subscribe(set: Set<Listener>, listener: Listener, onError?: (e: Error) => void): Unsubscribe {
    let active = true;
    const wrapped: Listener = (u) => {
      if (active) listener(u);
    };
    this.ready.then(
      () => {
        if (!active) return;
        set.add(wrapped);
        wrapped(this.currentUser);
      },
      // The stored state could not be read (nor cleared): the listener hears the failure instead of nothing.
      (e: unknown) => {
        if (active) onError?.(e instanceof Error ? e : new Error(String(e)));
      },
    );
    return () => {
      active = false;
      set.delete(wrapped);
    };
  }

  onStateChange(listener: Listener, onError?: (e: Error) => void): Unsubscribe {
    return this.subscribe(this.stateListeners, listener, onError);
  }

  onTokenChange(listener: Listener): Unsubscribe {
    return this.subscribe(this.tokenListeners, listener);
  }

  /** State listeners hear of a change of user only (as the hosted SDK: not a second sign-in of the same uid). */
  private lastNotifiedUid: string | null | undefined = undefined;

  private emitState(): void {
    const uid = this.currentUser?.uid ?? null;
    if (uid === this.lastNotifiedUid) return;
    this.lastNotifiedUid = uid;
    this.emit(this.stateListeners);
  }

  private emit(set: Set<Listener>): void {
    if (set === this.tokenListeners) notifyTokenChange(this.app);
    for (const l of [...set]) {
      try {
        l(this.currentUser);
      } catch (e) {
        console.error("Error in auth state listener:", e);
      }
    }
  }

  private async persist(): Promise<void> {
    if (this.currentUser) await this.storage.set(this.key, JSON.stringify(this.currentUser.data));
    else await this.storage.remove(this.key);
  }

  /** Makes `session` the signed-in user and tells the listeners. */
  async _signIn(session: ServerSession): Promise<UserImpl> {
    await this.ready;
    const data = this.toStored(session, session.refreshToken ?? "");
    this.generation++;
    this.currentUser = new UserImpl(this, data);
    await this.persist();
    this.emitState();
    this.emit(this.tokenListeners);
    return this.currentUser;
  }

  async _signOut(): Promise<void> {
    await this.ready;
    const user = this.currentUser;
    if (!user) return;
    this.generation++;
    this.currentUser = null;
    this.refreshing = null;
    await this.persist();
    this.emitState();
    this.emit(this.tokenListeners);
    // Forget the refresh token on the server too; the local sign-out holds even when this fails.
    void requestJson(this.url("/v1/auth/signOut"), { refreshToken: user.data.refreshToken }).catch(() => undefined);
  }

  private toStored(session: ServerSession, refreshToken: string): StoredUser {
    const u = session.user;
    return {
      uid: u.uid,
      email: u.email ?? null,
      displayName: u.displayName ?? null,
      photoURL: u.photoURL ?? null,
      emailVerified: !!u.emailVerified,
      providerData: u.providerData ?? [],
      createdAt: u.createdAt,
      lastLoginAt: u.lastLoginAt,
      signInProvider: session.providerId ?? null,
      idToken: session.idToken,
      refreshToken,
      expirationTime: Date.now() + session.expiresIn * 1000,
    };
  }

  /** Replaces the stored fields of `user` after an update or refresh, without a sign-in event. */
  async _update(user: UserImpl, session: ServerSession): Promise<void> {
    if (this.currentUser !== user) {
      user.data = this.toStored(session, user.data.refreshToken);
      return;
    }
    user.data = this.toStored(session, user.data.refreshToken);
    await this.persist();
    this.emit(this.tokenListeners);
  }

  async _idTokenOf(user: UserImpl, force: boolean): Promise<string> {
    await this.ready;
    if (!force && user.data.expirationTime - Date.now() > REFRESH_MARGIN_MS) return user.data.idToken;
    if (this.refreshing && this.currentUser === user) return this.refreshing;
    const generation = this.generation;
    const run = (async () => {
      try {
        const session = await requestJson<ServerSession>(this.url("/v1/auth/token"), {
          refreshToken: user.data.refreshToken,
        });
        if (this.generation === generation) await this._update(user, session);
        return session.idToken;
      } catch (e) {
        // The session is over (account deleted, disabled or its sessions ended): sign out here as well.
        if (e instanceof AuthError && (e.code === "auth/user-token-expired" || e.code === "auth/user-disabled")) {
          if (this.currentUser === user) await this._signOut();
        }
        throw e;
      } finally {
        if (this.currentUser === user || this.currentUser === null) this.refreshing = null;
      }
    })();
    if (this.currentUser === user) this.refreshing = run;
    return run;
  }

  async _reload(user: UserImpl): Promise<void> {
    const token = await user.getIdToken();
    const answer = await requestJson<{ user: ServerUser }>(this.url("/v1/auth/user"), undefined, token);
    user.data = { ...user.data, ...answer.user, providerData: answer.user.providerData ?? user.data.providerData };
    if (this.currentUser === user) await this.persist();
  }

  /** Forgets the user locally after the server deleted the account. */
  async _deleted(user: UserImpl): Promise<void> {
    if (this.currentUser === user) {
      this.generation++;
      this.currentUser = null;
      await this.persist();
      this.emitState();
      this.emit(this.tokenListeners);
    }
  }
}

const instances = new Map<string, AuthImpl>();

function impl(auth: Auth): AuthImpl {
  return auth as AuthImpl;
}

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
  const onError = error ?? (typeof nextOrObserver === "function" ? undefined : nextOrObserver.error?.bind(nextOrObserver));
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

export async function signInWithEmailAndPassword(
  auth: Auth,
  email: string,
  password: string,
): Promise<UserCredential> {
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
  const token = await u.getIdToken();
  await requestJson(a.url("/v1/auth/delete"), {}, token);
  await a._deleted(u);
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

/** Sign-in providers. */
abstract class BaseOAuthProvider {
  private readonly scopes: string[] = [];
  private params: Record<string, string> = {};
  abstract readonly providerId: string;

  addScope(scope: string): this {
    if (!this.scopes.includes(scope)) this.scopes.push(scope);
    return this;
  }

  getScopes(): string[] {
    return [...this.scopes];
  }

  setCustomParameters(params: Record<string, string>): this {
    this.params = { ...params };
    return this;
  }

  getCustomParameters(): Record<string, string> {
    return { ...this.params };
  }
}

function oauthCredential(providerId: string, fields: Partial<OAuthCredential>): OAuthCredential {
  return Object.freeze({ providerId, signInMethod: providerId, ...fields });
}

function credentialFrom(result: UserCredential | null, providerId: string): OAuthCredential | null {
  const t = result?._tokenResponse;
  if (!t?.oauthIdToken && !t?.oauthAccessToken) return null;
  return oauthCredential(providerId, {
    idToken: t.oauthIdToken,
    accessToken: t.oauthAccessToken,
  });
}

export class GoogleAuthProvider extends BaseOAuthProvider {
  static readonly PROVIDER_ID = "google.com";
  static readonly GOOGLE_SIGN_IN_METHOD = "google.com";
  readonly providerId = GoogleAuthProvider.PROVIDER_ID;

  static credential(idToken?: string | null, accessToken?: string | null): OAuthCredential {
    return oauthCredential("google.com", {
      idToken: idToken ?? undefined,
      accessToken: accessToken ?? undefined,
    });
  }

  static credentialFromResult(result: UserCredential): OAuthCredential | null {
    return credentialFrom(result, "google.com");
  }

  static credentialFromError(error: unknown): OAuthCredential | null {
    void error;
    return null;
  }
}

export class OAuthProvider extends BaseOAuthProvider {
  constructor(readonly providerId: string) {
    super();
  }

  credential(params: { idToken?: string; accessToken?: string; rawNonce?: string }): OAuthCredential {
    return oauthCredential(this.providerId, { ...params });
  }

  static credentialFromResult(result: UserCredential): OAuthCredential | null {
    return credentialFrom(result, result.providerId ?? "oauth");
  }

  static credentialFromError(error: unknown): OAuthCredential | null {
    void error;
    return null;
  }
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
    throw new AuthError("auth/operation-not-supported-in-this-environment", messageFor("auth/operation-not-supported-in-this-environment"));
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
