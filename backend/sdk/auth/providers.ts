// Sign-in providers: Google and any OAuth provider by id, with their scopes, and the credentials built from
// a provider's ID token or rebuilt from a sign-in's result.

import type { OAuthCredential, UserCredential } from "./types";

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

export function oauthCredential(providerId: string, fields: Partial<OAuthCredential>): OAuthCredential {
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
