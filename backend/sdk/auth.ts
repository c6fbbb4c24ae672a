// Accounts: the signed-in user of an app and the sign-in providers. This first version knows only the
// signed-out state; sign-in and the account operations are added with the session layer.

import type { App } from "./app";

export interface UserInfo {
  uid: string;
  email: string | null;
  displayName: string | null;
  photoURL: string | null;
  providerId: string;
}

export interface User extends UserInfo {
  emailVerified: boolean;
  getIdToken(forceRefresh?: boolean): Promise<string>;
}

export interface Persistence {
  readonly type: "LOCAL" | "SESSION" | "NONE";
}

export interface Auth {
  readonly app: App;
  readonly currentUser: User | null;
}

export interface AuthDependencies {
  persistence?: Persistence | Persistence[];
  popupRedirectResolver?: unknown;
}

export const indexedDBLocalPersistence: Persistence = Object.freeze({ type: "LOCAL" as const });
export const browserLocalPersistence: Persistence = Object.freeze({ type: "LOCAL" as const });

class AuthImpl implements Auth {
  currentUser: User | null = null;
  constructor(
    readonly app: App,
    readonly deps: AuthDependencies,
  ) {}
}

const instances = new Map<string, AuthImpl>();

/** The authentication instance of `app` with its standard persistence and popup support. */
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

/** Calls `next` with the current user now (asynchronously) and on every change; returns the unsubscribe. */
export function onAuthStateChanged(auth: Auth, next: (user: User | null) => void): () => void {
  let active = true;
  queueMicrotask(() => {
    if (active) next(auth.currentUser);
  });
  return () => {
    active = false;
  };
}

export async function signOut(auth: Auth): Promise<void> {
  (auth as AuthImpl).currentUser = null;
}

export class GoogleAuthProvider {
  static readonly PROVIDER_ID = "google.com";
  readonly providerId = GoogleAuthProvider.PROVIDER_ID;
  private readonly scopes: string[] = [];

  addScope(scope: string): this {
    this.scopes.push(scope);
    return this;
  }

  getScopes(): string[] {
    return [...this.scopes];
  }
}

export class OAuthProvider {
  private readonly scopes: string[] = [];
  constructor(readonly providerId: string) {}

  addScope(scope: string): this {
    this.scopes.push(scope);
    return this;
  }

  getScopes(): string[] {
    return [...this.scopes];
  }
}
