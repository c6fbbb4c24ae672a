// The public types of the auth module: users, the auth instance, credentials and persistence choices, as
// the hosted SDK's modular web API names them.

import type { App } from "../app";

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
