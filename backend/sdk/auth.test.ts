// The auth SDK against the real uvo-backend on loopback: sign-up and sign-in, the state listener, the
// session kept in storage, token refresh and expiry, forged tokens, throttling, password reset through the
// outbox, profile changes, provider credentials and account deletion.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { deleteApp, initializeApp, type App } from "./app";
import {
  _resetAuthInstancesForTests,
  createUserWithEmailAndPassword,
  deleteUser,
  getAuth,
  GoogleAuthProvider,
  OAuthProvider,
  onAuthStateChanged,
  sendPasswordResetEmail,
  signInWithCredential,
  signInWithEmailAndPassword,
  signOut,
  updateProfile,
  type Auth,
  type User,
} from "./auth";
import { backendMissing } from "./internal/test_server";
import {
  call,
  claimsOf,
  installLocalStorage,
  outbox,
  signWithKeyFile,
  signWithSeed,
  startBackend,
  type Backend,
} from "./auth/test_support";

// Real processes on a shared machine: generous limits (not performance assertions).
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

let backend: Backend;
let app: App;
let storage: Map<string, string>;
let counter = 0;

const uniqueEmail = (tag: string) => `${tag}-${Date.now()}-${counter++}@example.com`;

function freshAuth(): Auth {
  _resetAuthInstancesForTests();
  return getAuth(app);
}

/** Every value the listener receives, as uids (null when signed out). */
function record(auth: Auth): { calls: (string | null)[]; stop: () => void; next: (n: number) => Promise<void> } {
  const calls: (string | null)[] = [];
  const stop = onAuthStateChanged(auth, (u: User | null) => calls.push(u ? u.uid : null));
  return {
    calls,
    stop,
    next: async (n: number) => {
      await expect.poll(() => calls.length).toBeGreaterThanOrEqual(n);
    },
  };
}

async function code(p: Promise<unknown>): Promise<string> {
  try {
    await p;
  } catch (e) {
    return (e as { code: string }).code;
  }
  return "no error";
}

describe.skipIf(backendMissing)("auth against uvo-backend", () => {
  beforeAll(async () => {
    backend = await startBackend();
  });
  afterAll(async () => {
    await backend?.stop();
  });
  beforeEach(() => {
    storage = installLocalStorage();
    if (app) deleteApp(app);
    app = initializeApp({
      apiKey: "test-key",
      authDomain: "x",
      projectId: "uvo-studio-local",
      backendOrigin: backend.origin,
    });
  });

  it("tells listeners the restored state once, then every change of user", async () => {
    const auth = freshAuth();
    const seen = record(auth);
    await seen.next(1);
    expect(seen.calls).toEqual([null]);
    const email = uniqueEmail("state");
    const cred = await createUserWithEmailAndPassword(auth, email, "secret1");
    expect(cred.user.email).toBe(email);
    expect(auth.currentUser?.uid).toBe(cred.user.uid);
    // Signing in again as the same user is not a change of user.
    await signInWithEmailAndPassword(auth, email, "secret1");
    await signOut(auth);
    expect(seen.calls).toEqual([null, cred.user.uid, null]);
    expect(storage.size).toBe(0);
    seen.stop();
  });

  it("restores the session from storage on the next start and refreshes an expired ID token", async () => {
    const auth = freshAuth();
    const email = uniqueEmail("restore");
    const { user } = await createUserWithEmailAndPassword(auth, email, "secret1");
    expect([...storage.keys()]).toEqual(["uvo:authUser:test-key:[DEFAULT]"]);

    // The next page load: the first call of a new listener is the restored user, and only that.
    const restored = freshAuth();
    const seen = record(restored);
    await seen.next(1);
    expect(seen.calls).toEqual([user.uid]);

    // Make the kept ID token an expired one: the server refuses it, the SDK renews it with the refresh token.
    const key = [...storage.keys()][0];
    const kept = JSON.parse(storage.get(key)!) as { idToken: string; expirationTime: number };
    const now = Math.floor(Date.now() / 1000);
    const expired = signWithKeyFile(backend.dataDir, { ...claimsOf(kept.idToken), iat: now - 7200, exp: now - 3600 });
    const refused = await call(backend.origin, "GET", "/v1/auth/user", undefined, expired);
    expect(refused.status).toBe(401);
    expect(JSON.stringify(refused.body)).toContain("expired");
    storage.set(key, JSON.stringify({ ...kept, idToken: expired, expirationTime: Date.now() - 1000 }));
    const again = freshAuth();
    await again.authStateReady();
    const token = await again.currentUser!.getIdToken();
    expect(token).not.toBe(expired);
    const ok = await call(backend.origin, "GET", "/v1/auth/user", undefined, token);
    expect(ok.status).toBe(200);
    expect((ok.body.user as { email: string }).email).toBe(email);
    seen.stop();
  });

  it("refuses forged and tampered ID tokens", async () => {
    const auth = freshAuth();
    const { user } = await createUserWithEmailAndPassword(auth, uniqueEmail("forge"), "secret1");
    const good = await user.getIdToken();
    const claims = claimsOf(good);
    const header = JSON.parse(Buffer.from(good.split(".")[0], "base64url").toString()) as { kid: string };
    const [h, , s] = good.split(".");
    const cases: [string, string][] = [
      ["another key with the server's key id", signWithSeed(Buffer.alloc(32, 7), header.kid, claims)],
      [
        "payload changed to another user",
        `${h}.${Buffer.from(JSON.stringify({ ...claims, sub: "someone-else" })).toString("base64url")}.${s}`,
      ],
      ["unsigned", `${Buffer.from('{"alg":"none"}').toString("base64url")}.${good.split(".")[1]}.`],
      ["another audience", signWithKeyFile(backend.dataDir, { ...claims, aud: "other-project" })],
      ["not a token", "abc"],
    ];
    for (const [name, token] of cases) {
      const r = await call(backend.origin, "GET", "/v1/auth/user", undefined, token);
      expect(r.status, name).toBe(401);
    }
    expect((await call(backend.origin, "GET", "/v1/auth/user", undefined, good)).status).toBe(200);
  });

  it("answers the error codes the session layer maps", async () => {
    const auth = freshAuth();
    const email = uniqueEmail("codes");
    await createUserWithEmailAndPassword(auth, email, "secret1");
    await signOut(auth);
    const cases: [string, () => Promise<unknown>, string][] = [
      ["taken address", () => createUserWithEmailAndPassword(auth, email, "secret1"), "auth/email-already-in-use"],
      [
        "short password",
        () => createUserWithEmailAndPassword(auth, uniqueEmail("weak"), "12345"),
        "auth/weak-password",
      ],
      ["wrong password", () => signInWithEmailAndPassword(auth, email, "not-it"), "auth/invalid-credential"],
      [
        "unknown address",
        () => signInWithEmailAndPassword(auth, uniqueEmail("nobody"), "secret1"),
        "auth/invalid-credential",
      ],
      ["bad address", () => signInWithEmailAndPassword(auth, "not-an-address", "secret1"), "auth/invalid-email"],
    ];
    for (const [name, op, expected] of cases) {
      const err = await op().then(
        () => null,
        (e: { code: string; message: string }) => e,
      );
      expect(err?.code, name).toBe(expected);
      expect(err?.message.length, name).toBeGreaterThan(10);
    }
    expect(auth.currentUser).toBeNull();
  });

  it("throttles repeated failed sign-ins on one account", async () => {
    const auth = freshAuth();
    const email = uniqueEmail("throttle");
    await createUserWithEmailAndPassword(auth, email, "secret1");
    await signOut(auth);
    const codes: string[] = [];
    for (let i = 0; i < 5; i++) codes.push(await code(signInWithEmailAndPassword(auth, email, "wrong-pw")));
    expect(codes).toEqual(Array(5).fill("auth/invalid-credential"));
    // Locked now, even with the right password, until a reset or the lock-out time.
    expect(await code(signInWithEmailAndPassword(auth, email, "secret1"))).toBe("auth/too-many-requests");
  });

  it("resets a password from the outbox mail to the new password, once", async () => {
    const auth = freshAuth();
    const email = uniqueEmail("reset");
    await createUserWithEmailAndPassword(auth, email, "old-secret");
    await signOut(auth);
    await sendPasswordResetEmail(auth, email);
    const mail = outbox(backend.dataDir).find((m) => m.includes(`To: <${email}>`));
    expect(mail).toBeDefined();
    const link = /(http:\/\/\S+\/__\/auth\/action\?mode=resetPassword&oobCode=([A-Za-z0-9]+))/.exec(mail!)!;
    expect(link[1].startsWith(backend.origin)).toBe(true);
    // The log says a mail was written, never the link that resets the password.
    expect(backend.log()).toContain(`mail to ${email} written to`);
    expect(backend.log()).not.toContain(link[2]);
    const page = await fetch(link[1]);
    expect(page.status).toBe(200);
    expect(await page.text()).toContain("Reset your password");
    const oobCode = link[2];
    expect((await call(backend.origin, "GET", `/v1/auth/resetPassword?oobCode=${oobCode}`)).body.email).toBe(email);
    const done = await call(backend.origin, "POST", "/v1/auth/resetPassword", { oobCode, newPassword: "new-secret" });
    expect(done.status).toBe(200);
    const reused = await call(backend.origin, "POST", "/v1/auth/resetPassword", { oobCode, newPassword: "third-one" });
    expect((reused.body.error as { code: string }).code).toBe("auth/invalid-action-code");
    expect(await code(signInWithEmailAndPassword(auth, email, "old-secret"))).toBe("auth/invalid-credential");
    const cred = await signInWithEmailAndPassword(auth, email, "new-secret");
    expect(cred.user.email).toBe(email);
  });

  it("updates the display name and photo address, and the next token carries them", async () => {
    const auth = freshAuth();
    const { user } = await createUserWithEmailAndPassword(auth, uniqueEmail("profile"), "secret1");
    expect(user.displayName).toBeNull();
    await updateProfile(user, { displayName: "Ada Lovelace", photoURL: "http://example.com/ada.png" });
    expect(auth.currentUser?.displayName).toBe("Ada Lovelace");
    expect(auth.currentUser?.photoURL).toBe("http://example.com/ada.png");
    expect(claimsOf(await user.getIdToken()).name).toBe("Ada Lovelace");
    await updateProfile(user, { photoURL: null });
    expect(auth.currentUser?.photoURL).toBeNull();
    expect(auth.currentUser?.displayName).toBe("Ada Lovelace");
  });

  it("signs in with a provider credential from the development identity provider and refuses a forged one", async () => {
    const auth = freshAuth();
    const email = uniqueEmail("google");
    const minted = await call(backend.origin, "POST", "/__/dev-idp/token", {
      email,
      name: "Grace Hopper",
      providerId: "google.com",
    });
    expect(minted.status).toBe(200);
    const { idToken, accessToken } = minted.body as { idToken: string; accessToken: string };
    const result = await signInWithCredential(auth, GoogleAuthProvider.credential(idToken, accessToken));
    expect(result.user.email).toBe(email);
    expect(result.user.displayName).toBe("Grace Hopper");
    expect(result.providerId).toBe("google.com");
    const back = GoogleAuthProvider.credentialFromResult(result);
    expect(back?.idToken).toBe(idToken);
    expect(back?.accessToken).toBe(accessToken);
    expect(claimsOf(await result.user.getIdToken()).firebase).toMatchObject({ sign_in_provider: "google.com" });
    // The same person again is the same account; Apple's provider id works the same way.
    await signOut(auth);
    const second = await signInWithCredential(auth, GoogleAuthProvider.credential(idToken, null));
    expect(second.user.uid).toBe(result.user.uid);
    const apple = await call(backend.origin, "POST", "/__/dev-idp/token", {
      email: uniqueEmail("apple"),
      providerId: "apple.com",
    });
    const appleUser = await signInWithCredential(
      auth,
      new OAuthProvider("apple.com").credential({
        idToken: (apple.body as { idToken: string }).idToken,
        rawNonce: "n",
      }),
    );
    expect(appleUser.providerId).toBe("apple.com");

    const forged = signWithSeed(Buffer.alloc(32, 9), claimsOf(idToken).kid as string, claimsOf(idToken));
    const forgedKid = signWithKeyFile(backend.dataDir, { ...claimsOf(idToken), sub: "x" }); // server's own key, not the provider's
    expect(await code(signInWithCredential(auth, GoogleAuthProvider.credential(forged)))).toBe(
      "auth/invalid-credential",
    );
    expect(await code(signInWithCredential(auth, GoogleAuthProvider.credential(forgedKid)))).toBe(
      "auth/invalid-credential",
    );
    expect(await code(signInWithCredential(auth, GoogleAuthProvider.credential(null, "only-access")))).toBe(
      "auth/invalid-credential",
    );
  });

  it("deletes the signed-in account, and asks for a recent sign-in first", async () => {
    const auth = freshAuth();
    const email = uniqueEmail("delete");
    const { user } = await createUserWithEmailAndPassword(auth, email, "secret1");
    const seen = record(auth);
    await seen.next(1);
    // A token whose sign-in is ten minutes old (signed with the server's key): the deletion is refused.
    const now = Math.floor(Date.now() / 1000);
    const stale = signWithKeyFile(backend.dataDir, { ...claimsOf(await user.getIdToken()), auth_time: now - 600 });
    const refused = await call(backend.origin, "POST", "/v1/auth/delete", {}, stale);
    expect((refused.body.error as { code: string }).code).toBe("auth/requires-recent-login");
    await deleteUser(user);
    expect(auth.currentUser).toBeNull();
    expect(seen.calls).toEqual([user.uid, null]);
    expect(await code(signInWithEmailAndPassword(auth, email, "secret1"))).toBe("auth/invalid-credential");
    seen.stop();
  });
});

describe.skipIf(backendMissing)("auth with unknown accounts revealed", () => {
  let revealing: Backend;
  beforeAll(async () => {
    revealing = await startBackend({ UVO_REVEAL_UNKNOWN_ACCOUNTS: "1" });
  });
  afterAll(async () => {
    await revealing?.stop();
  });

  it("names a missing account and a wrong password apart", async () => {
    installLocalStorage();
    const a = initializeApp(
      { apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: revealing.origin },
      "reveal",
    );
    const auth = getAuth(a);
    const email = uniqueEmail("reveal");
    await createUserWithEmailAndPassword(auth, email, "secret1");
    expect(await code(signInWithEmailAndPassword(auth, email, "wrong-pw"))).toBe("auth/wrong-password");
    expect(await code(signInWithEmailAndPassword(auth, uniqueEmail("none"), "secret1"))).toBe("auth/user-not-found");
    expect(await code(sendPasswordResetEmail(auth, uniqueEmail("none")))).toBe("auth/user-not-found");
    deleteApp(a);
  });
});

describe("the state listener's error callback", () => {
  /** A localStorage that passes the probe but fails every read and removal of the stored session. */
  function installBrokenStorage(): void {
    const refuse = (k: string) => {
      if (k !== "__uvo_probe__") throw new Error("storage refused");
    };
    const storage = {
      getItem: (k: string) => {
        refuse(k);
        return null;
      },
      setItem: () => undefined,
      removeItem: (k: string) => refuse(k),
      clear: () => undefined,
      key: () => null,
      length: 0,
    };
    Object.defineProperty(globalThis, "localStorage", { value: storage, configurable: true, writable: true });
  }

  it.each([
    {
      form: "third argument",
      subscribe: (a: Auth, next: (u: User | null) => void, error: (e: Error) => void) =>
        onAuthStateChanged(a, next, error),
    },
    {
      form: "observer",
      subscribe: (a: Auth, next: (u: User | null) => void, error: (e: Error) => void) =>
        onAuthStateChanged(a, { next, error }),
    },
  ])("hears a state that cannot be restored ($form)", async ({ subscribe }) => {
    installBrokenStorage();
    _resetAuthInstancesForTests();
    const a = initializeApp(
      { apiKey: "k", authDomain: "x", projectId: "p", backendOrigin: "http://127.0.0.1:9" },
      `broken-${counter++}`,
    );
    const next = vi.fn();
    const errors: Error[] = [];
    const stop = subscribe(getAuth(a), next, (e) => errors.push(e));
    await expect.poll(() => errors.length).toBe(1);
    expect(errors[0].message).toBe("storage refused");
    expect(next).not.toHaveBeenCalled();
    stop();
    deleteApp(a);
    installLocalStorage();
  });
});
