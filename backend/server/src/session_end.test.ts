// Open WebSocket sessions against the real uvo-backend end on their own once they no longer hold: the ID
// token expires, an operator disables the account from another process, the account is deleted, or a
// password reset signs it out everywhere. Sessions of other accounts carry on meanwhile.
import { spawnSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { BACKEND_BINARY, backendMissing } from "@/backend/sdk/internal/test_server";
import { call, claimsOf, outbox, signWithKeyFile, startBackend, type Backend } from "@/backend/sdk/auth/test_support";

// Real processes on a shared machine: generous limits (not performance assertions).
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

const ENDED = { code: "unauthenticated", message: "Your session has ended. Please sign in again." };

interface Session {
  ws: WebSocket;
  /** Resolves with the error of the auth message that ended the session, once the connection closed. */
  ended: Promise<unknown>;
  /** True while no message has ended the session. */
  open(): boolean;
}

/** Opens a WebSocket, signs in with `token` and listens to the account's profile. */
async function openSession(origin: string, token: string, uid: string): Promise<Session> {
  const ws = new WebSocket(origin.replace("http", "ws") + "/v1/ws");
  let endError: unknown = null;
  const closed = new Promise<void>((resolve) => ws.once("close", () => resolve()));
  const signedIn = new Promise<void>((resolve, reject) => {
    ws.once("error", reject);
    ws.on("message", (data) => {
      const m = JSON.parse(String(data)) as { type: string; id?: number; error?: unknown; initial?: boolean };
      if (m.type === "auth" && m.id === 0) {
        if (m.error) reject(new Error(JSON.stringify(m.error)));
        else ws.send(JSON.stringify({ op: "listen", target: 1, path: `users/${uid}` }));
      } else if (m.type === "auth") {
        endError = m.error;
      } else if (m.type === "snapshot" && m.initial) {
        resolve();
      }
    });
    ws.once("open", () => ws.send(JSON.stringify({ op: "auth", id: 0, token })));
  });
  await signedIn;
  return { ws, ended: closed.then(() => endError), open: () => endError === null && ws.readyState === WebSocket.OPEN };
}

/** Answers a ping on the session's connection. */
function ping(s: Session, id: number): Promise<unknown> {
  return new Promise((resolve) => {
    const onMessage = (data: WebSocket.RawData) => {
      const m = JSON.parse(String(data)) as { type: string; id?: number };
      if (m.type === "pong" && m.id === id) {
        s.ws.off("message", onMessage);
        resolve(m);
      }
    };
    s.ws.on("message", onMessage);
    s.ws.send(JSON.stringify({ op: "ping", id }));
  });
}

describe.skipIf(backendMissing)("an open session ends when it no longer holds", () => {
  let server: Backend;
  const stamp = Date.now();
  interface Account {
    email: string;
    uid: string;
    idToken: string;
  }
  const signUp = async (name: string): Promise<Account> => {
    const email = `${name}-${stamp}@example.com`;
    const r = await call(server.origin, "POST", "/v1/auth/signUp", { email, password: "secret1" });
    expect(r.status).toBe(200);
    return { email, uid: (r.body.user as { uid: string }).uid, idToken: r.body.idToken as string };
  };
  // A token of the account issued ten seconds ago (so a sign-out everywhere now comes after it), ending at `exp`.
  const tokenOf = (a: Account, exp: number) =>
    signWithKeyFile(server.dataDir, { ...claimsOf(a.idToken), iat: Math.floor(Date.now() / 1000) - 10, exp });

  beforeAll(async () => {
    server = await startBackend();
  });
  afterAll(async () => {
    await server?.stop();
  });

  it("on expiry, disabling, deletion and a password reset; other accounts' sessions stay", async () => {
    const inSeconds = (s: number) => Math.floor(Date.now() / 1000) + s;
    const bystander = await signUp("bystander");
    const kept = await openSession(server.origin, tokenOf(bystander, inSeconds(3600)), bystander.uid);
    // `expiresIn`: the session's token ends that many seconds after it is made; the others end in an hour.
    const cases: { name: string; expiresIn?: number; end: (a: Account) => Promise<void> }[] = [
      { name: "expiring", expiresIn: 5, end: async () => {} },
      {
        name: "disabled",
        end: async (a) => {
          const r = spawnSync(BACKEND_BINARY, ["users", "disable", a.email, "--data-dir", server.dataDir], {
            encoding: "utf8",
          });
          expect(r.status, r.stderr).toBe(0);
        },
      },
      {
        name: "deleted",
        end: async (a) => {
          expect((await call(server.origin, "POST", "/v1/auth/delete", {}, a.idToken)).status).toBe(200);
        },
      },
      {
        name: "reset",
        end: async (a) => {
          const before = outbox(server.dataDir).length;
          expect(
            (await call(server.origin, "POST", "/v1/auth/sendPasswordResetEmail", { email: a.email })).status,
          ).toBe(200);
          const mail = outbox(server.dataDir)
            .slice(before)
            .find((m) => m.includes(a.email))!;
          const oobCode = /mode=resetPassword&oobCode=([A-Za-z0-9]+)/.exec(mail)![1];
          const r = await call(server.origin, "POST", "/v1/auth/resetPassword", { oobCode, newPassword: "new-secret" });
          expect(r.status).toBe(200);
        },
      },
    ];
    let pings = 1;
    for (const c of cases) {
      const account = await signUp(c.name);
      const session = await openSession(server.origin, tokenOf(account, inSeconds(c.expiresIn ?? 3600)), account.uid);
      if (!c.expiresIn) {
        // Still open after a sweep or two while nothing changed.
        await new Promise((r) => setTimeout(r, 1500));
        expect(session.open(), c.name).toBe(true);
        await ping(session, pings++);
        await c.end(account);
      }
      expect(await session.ended, c.name).toEqual(ENDED);
      expect(kept.open(), c.name).toBe(true);
      await ping(kept, pings++);
    }
    kept.ws.close();
  });
});
