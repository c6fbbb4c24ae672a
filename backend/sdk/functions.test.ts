// The functions SDK: against the real uvo-backend (the caller's ID token, results, the server's errors
// passed through with their codes and messages) and against a scripted HTTP server for the parts of
// the protocol the real server does not produce (details, unknown statuses, broken answers, timeouts).
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { deleteApp, initializeApp, type App } from "./app";
import { _resetAuthInstancesForTests, createUserWithEmailAndPassword, getAuth, signOut } from "./auth";
import { installLocalStorage, startBackend, type Backend } from "./auth/test_support";
import { FunctionsError, getFunctions, httpsCallable } from "./functions";
import { backendMissing } from "./internal/test_server";

let counter = 0;
const uniqueEmail = (tag: string) => `${tag}-${Date.now()}-${counter++}@example.com`;

async function failure(p: Promise<unknown>): Promise<{ code: string; message: string; details?: unknown }> {
  try {
    await p;
  } catch (e) {
    expect(e).toBeInstanceOf(FunctionsError);
    const err = e as FunctionsError;
    return { code: err.code, message: err.message, details: err.details };
  }
  throw new Error("the call did not fail");
}

describe.skipIf(backendMissing)("functions against uvo-backend", () => {
  let backend: Backend;
  let app: App;

  beforeAll(async () => {
    backend = await startBackend();
  });
  afterAll(async () => {
    await backend?.stop();
  });
  beforeEach(() => {
    installLocalStorage();
    _resetAuthInstancesForTests();
    if (app) deleteApp(app);
    app = initializeApp({
      apiKey: "test-key",
      authDomain: "x",
      projectId: "uvo-studio-local",
      backendOrigin: backend.origin,
    });
  });

  it("calls a function as the signed-in user and hands back its result", async () => {
    const auth = getAuth(app);
    await createUserWithEmailAndPassword(auth, uniqueEmail("fn"), "secret1");
    const earn = httpsCallable<
      { event: string; subject: string },
      { success: boolean; coinsAwarded: number; newBalance: number }
    >(getFunctions(app, "europe-west1"), "earnCoins");
    expect((await earn({ event: "addSong", subject: "Yesterday" })).data).toEqual({
      success: true,
      coinsAwarded: 10,
      newBalance: 10,
    });
    expect((await earn({ event: "masterSong", subject: "Yesterday" })).data.newBalance).toBe(110);
    // The same handle is returned for the same app and region.
    expect(getFunctions(app, "europe-west1")).toBe(getFunctions(app, "europe-west1"));
  });

  it("rejects with the server's code and message", async () => {
    const auth = getAuth(app);
    await createUserWithEmailAndPassword(auth, uniqueEmail("fn-errors"), "secret1");
    const eu = getFunctions(app, "europe-west1");
    const earn = httpsCallable(eu, "earnCoins");
    await earn({ event: "masterSong", subject: "Clair de Lune" });
    const cases: { call: () => Promise<unknown>; code: string; message: string }[] = [
      {
        call: () => earn({ event: "jump", subject: "x" }),
        code: "functions/invalid-argument",
        message: 'Unknown coin event "jump".',
      },
      {
        call: () => earn("not an object"),
        code: "functions/invalid-argument",
        message: "The request must be an object.",
      },
      {
        call: () => earn({ event: "masterSong", subject: "Clair de Lune" }),
        code: "functions/already-exists",
        message: 'You have already earned these coins for "Clair de Lune".',
      },
      {
        call: () => httpsCallable(eu, "unlockReward")({ rewardId: "aiAvatar", prompt: "a fox" }),
        code: "functions/failed-precondition",
        message: 'Not enough Uvo Coins: "AI Profile Avatar" costs 20,000 coins and your balance is 100.',
      },
      {
        call: () => httpsCallable(eu, "fetchLyrics")({ songTitle: "Yesterday" }),
        code: "functions/failed-precondition",
        message: "Lyrics search is not available: no lyrics service is set up for this server yet.",
      },
      {
        call: () => httpsCallable(eu, "noSuchFunction")({}),
        code: "functions/not-found",
        message: 'There is no function named "noSuchFunction".',
      },
      {
        call: () => httpsCallable(getFunctions(app), "earnCoins")({ event: "addSong", subject: "x" }),
        code: "functions/not-found",
        message: "There is no function at /v1/functions/us-central1/earnCoins.",
      },
    ];
    for (const c of cases)
      expect(await failure(c.call())).toEqual({ code: c.code, message: c.message, details: undefined });

    await signOut(auth);
    expect((await failure(earn({ event: "addSong", subject: "x" }))).code).toBe("functions/unauthenticated");
  });
});

describe("functions protocol decoding", () => {
  let server: Server;
  let origin: string;
  let answer: (req: IncomingMessage, res: ServerResponse, body: string) => void = () => {};
  const seen: { url: string; body: string; authorization?: string }[] = [];

  beforeAll(async () => {
    server = createServer((req, res) => {
      let body = "";
      req.on("data", (d) => (body += String(d)));
      req.on("end", () => {
        seen.push({ url: req.url ?? "", body, authorization: req.headers.authorization });
        answer(req, res, body);
      });
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(async () => {
    server.closeAllConnections();
    await new Promise<void>((resolve) => server.close(() => resolve()));
  });

  function reply(status: number, body: string, delayMs = 0) {
    answer = (_req, res) => {
      setTimeout(() => {
        if (res.destroyed) return;
        res.writeHead(status, { "Content-Type": "application/json" });
        res.end(body);
      }, delayMs);
    };
  }

  function callable(options?: { timeout?: number }) {
    const app = initializeApp(
      { apiKey: "k", authDomain: "x", projectId: "p", backendOrigin: origin },
      `decode-${counter++}`,
    );
    return httpsCallable(getFunctions(app, "europe-west1"), "some fn", options);
  }

  it("sends the data wrapped, to the region and encoded name, without a token when signed out", async () => {
    reply(200, '{"result":{"ok":1}}');
    expect((await callable()({ a: [1, "b"] })).data).toEqual({ ok: 1 });
    expect((await callable()()).data).toEqual({ ok: 1 });
    const [first, second] = seen.slice(-2);
    expect(first.url).toBe("/v1/functions/europe-west1/some%20fn");
    expect(JSON.parse(first.body)).toEqual({ data: { a: [1, "b"] } });
    expect(JSON.parse(second.body)).toEqual({ data: null });
    expect(first.authorization).toBeUndefined();
  });

  it("turns every kind of answer into the result or the matching error", async () => {
    const cases: {
      status: number;
      body: string;
      result?: unknown;
      code?: string;
      message?: string;
      details?: unknown;
    }[] = [
      { status: 200, body: '{"result":null}', result: null },
      { status: 200, body: '{"data":"legacy"}', result: "legacy" },
      { status: 200, body: "{}", code: "functions/internal", message: "Response is missing data field." },
      { status: 200, body: "not json", code: "functions/internal", message: "Response is missing data field." },
      {
        status: 400,
        body: '{"error":{"status":"INVALID_ARGUMENT","message":"Bad field.","details":{"field":"x"}}}',
        code: "functions/invalid-argument",
        message: "Bad field.",
        details: { field: "x" },
      },
      {
        status: 409,
        body: '{"error":{"status":"ALREADY_EXISTS","message":"Twice."}}',
        code: "functions/already-exists",
        message: "Twice.",
      },
      {
        status: 400,
        body: '{"error":{"status":"SOMETHING_ELSE","message":"Odd."}}',
        code: "functions/internal",
        message: "Odd.",
      },
      { status: 503, body: "<html>down</html>", code: "functions/unavailable", message: "unavailable" },
      { status: 429, body: '{"error":{}}', code: "functions/resource-exhausted", message: "resource-exhausted" },
      { status: 418, body: "", code: "functions/unknown", message: "unknown" },
      {
        status: 200,
        body: '{"error":{"status":"PERMISSION_DENIED","message":"No."}}',
        code: "functions/permission-denied",
        message: "No.",
      },
    ];
    for (const c of cases) {
      reply(c.status, c.body);
      if (c.code) {
        expect(await failure(callable()({})), c.body).toEqual({ code: c.code, message: c.message, details: c.details });
      } else {
        expect((await callable()({})).data, c.body).toEqual(c.result);
      }
    }
  });

  it("gives up after the timeout with deadline-exceeded", async () => {
    reply(200, '{"result":1}', 2000);
    expect(await failure(callable({ timeout: 50 })({}))).toEqual({
      code: "functions/deadline-exceeded",
      message: "deadline-exceeded",
      details: undefined,
    });
  });

  it("reports an unreachable server as internal", async () => {
    const app = initializeApp(
      { apiKey: "k", authDomain: "x", projectId: "p", backendOrigin: "http://127.0.0.1:9" },
      `down-${counter++}`,
    );
    expect((await failure(httpsCallable(getFunctions(app, "europe-west1"), "earnCoins")({}))).code).toBe(
      "functions/internal",
    );
  });
});
