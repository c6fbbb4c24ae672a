// The signed-in user of an app: its session kept in the page's storage and restored on load, the ID token
// renewed before it expires, and the listeners told of every change of user or token.

import type { App } from "../app";
import { notifyTokenChange, setTokenProvider } from "../internal/token";
import { AuthError } from "./errors";
import { requestJson } from "./http";
import { sessionStorageFor, type KeyValueStorage } from "./storage";
import type { Auth, AuthDependencies, IdTokenResult, Unsubscribe, User, UserInfo, UserMetadata } from "./types";

/** What is kept in storage for a signed-in user (the hosted SDK keeps the same kind of record). */
export interface StoredUser {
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

export interface ServerUser {
  uid: string;
  email: string | null;
  displayName: string | null;
  photoURL: string | null;
  emailVerified: boolean;
  providerData?: { providerId: string }[];
  createdAt?: number;
  lastLoginAt?: number;
}

export interface ServerSession {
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
    const b64 = part
      .replace(/-/g, "+")
      .replace(/_/g, "/")
      .padEnd(Math.ceil(part.length / 4) * 4, "=");
    const json = typeof atob === "function" ? atob(b64) : Buffer.from(b64, "base64").toString("binary");
    const text = decodeURIComponent(
      Array.from(json, (c) => "%" + c.charCodeAt(0).toString(16).padStart(2, "0")).join(""),
    );
    return JSON.parse(text) as Record<string, unknown>;
  } catch {
    return {};
  }
}

export class UserImpl implements User {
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
    return this.auth._delete(this);
  }

  toJSON(): object {
    return { ...this.data, stsTokenManager: undefined };
  }
}

type Listener = (user: User | null) => void;

export class AuthImpl implements Auth {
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

  /** Deletes the account of `user` on the server, then forgets it here. */
  async _delete(user: UserImpl): Promise<void> {
    const token = await user.getIdToken();
    await requestJson(this.url("/v1/auth/delete"), {}, token);
    await this._deleted(user);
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

export const instances = new Map<string, AuthImpl>();

export function impl(auth: Auth): AuthImpl {
  return auth as AuthImpl;
}
