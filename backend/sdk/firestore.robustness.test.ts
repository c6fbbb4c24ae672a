// Durability under SIGKILL and bad input, against the real server.
import net from "node:net";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { backendMissing, startServer, type RunningServer } from "./internal/test_server";

// Real processes on a shared machine: generous limits (these are not performance assertions).
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

async function post(origin: string, op: string, body: string) {
  const r = await fetch(`${origin}/v1/db/${op}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body,
  });
  return {
    status: r.status,
    body: (await r.json()) as { error?: { code: string; message: string } } & Record<string, unknown>,
  };
}

const deep = (n: number): unknown => (n === 0 ? 1 : { d: deep(n - 1) });

describe.skipIf(backendMissing)("durability", () => {
  it("SIGKILL under write load loses no acknowledged write and the server restarts cleanly", async () => {
    const first = await startServer();
    const acked = new Map<string, number>();
    let stop = false;
    let killed = false;
    const writer = async (w: number) => {
      for (let i = 0; !stop; i++) {
        const path = `load/w${w}-${i}`;
        try {
          const r = await post(
            first.origin,
            "commit",
            JSON.stringify({ writes: [{ op: "set", path, data: { w, i } }] }),
          );
          if (r.status === 200) acked.set(path, i);
        } catch {
          return; // the server is gone
        }
      }
    };
    const writers = Array.from({ length: 16 }, (_, w) => writer(w));
    // Kill while the writers are still going, once a good number of writes are acknowledged.
    await new Promise<void>((resolve) => {
      const check = setInterval(() => {
        if (acked.size >= 400 && !killed) {
          killed = true;
          clearInterval(check);
          first.process.kill("SIGKILL");
          resolve();
        }
      }, 5);
    });
    stop = true;
    await Promise.all(writers);
    await first.stop();
    const second = await startServer({ dataDir: first.dataDir });
    try {
      const missing: string[] = [];
      for (const [path, i] of acked) {
        const r = await post(second.origin, "get", JSON.stringify({ path }));
        const doc = r.body.document as { fields: { i: number } } | null;
        if (!doc || doc.fields.i !== i) missing.push(path);
      }
      expect(acked.size).toBeGreaterThanOrEqual(400);
      expect(missing).toEqual([]);
      const health = await fetch(`${second.origin}/healthz`);
      expect(health.status).toBe(200);
    } finally {
      await second.stop();
      second.cleanup();
    }
  });
});

describe.skipIf(backendMissing)("bad input", () => {
  let server: RunningServer;
  beforeAll(async () => {
    server = await startServer();
    await post(
      server.origin,
      "commit",
      JSON.stringify({ writes: [{ op: "set", path: "keep/me", data: { ok: true } }] }),
    );
  });
  afterAll(async () => {
    await server?.stop();
    server?.cleanup();
  });

  const big = "x".repeat(1024 * 1024 + 10);
  const cases: [string, string, string, number, string][] = [
    ["malformed JSON", "commit", "{writes: [", 400, "invalid-argument"],
    ["a body that is not an object", "get", "[1,2]", 400, "invalid-argument"],
    ["writes of the wrong type", "commit", JSON.stringify({ writes: "all" }), 400, "invalid-argument"],
    ["a path of the wrong type", "get", JSON.stringify({ path: 7 }), 400, "invalid-argument"],
    ["a collection path given for a document", "get", JSON.stringify({ path: "users" }), 400, "invalid-argument"],
    ["an empty path segment", "get", JSON.stringify({ path: "users//x" }), 400, "invalid-argument"],
    [
      "a '..' id",
      "commit",
      JSON.stringify({ writes: [{ op: "set", path: "users/..", data: {} }] }),
      400,
      "invalid-argument",
    ],
    [
      "a reserved id",
      "commit",
      JSON.stringify({ writes: [{ op: "set", path: "users/__x__", data: {} }] }),
      400,
      "invalid-argument",
    ],
    [
      "a document over 1 MiB",
      "commit",
      JSON.stringify({ writes: [{ op: "set", path: "big/one", data: { s: big } }] }),
      400,
      "invalid-argument",
    ],
    [
      "nesting deeper than 20",
      "commit",
      JSON.stringify({ writes: [{ op: "set", path: "deep/one", data: deep(25) }] }),
      400,
      "invalid-argument",
    ],
    [
      "an unknown operator",
      "query",
      JSON.stringify({ query: { collection: "users", where: [{ field: "a", op: "~=", value: 1 }] } }),
      400,
      "invalid-argument",
    ],
    [
      "an unknown write",
      "commit",
      JSON.stringify({ writes: [{ op: "upsert", path: "a/b" }] }),
      400,
      "invalid-argument",
    ],
    [
      "an unknown value tag",
      "commit",
      JSON.stringify({ writes: [{ op: "set", path: "a/b", data: { v: { $ref: "x" } } }] }),
      400,
      "invalid-argument",
    ],
    [
      "a bad timestamp",
      "commit",
      JSON.stringify({ writes: [{ op: "set", path: "a/b", data: { v: { $timestamp: { seconds: "1" } } } }] }),
      400,
      "invalid-argument",
    ],
    [
      "an empty field name",
      "commit",
      JSON.stringify({ writes: [{ op: "set", path: "a/b", data: { "": 1 } }] }),
      400,
      "invalid-argument",
    ],
    [
      "an increment of a string",
      "commit",
      JSON.stringify({
        writes: [
          { op: "update", path: "keep/me", fields: {}, transforms: [{ field: "n", kind: "increment", value: "1" }] },
        ],
      }),
      400,
      "invalid-argument",
    ],
    [
      "too many writes",
      "commit",
      JSON.stringify({ writes: Array.from({ length: 501 }, (_, i) => ({ op: "delete", path: `a/${i}` })) }),
      400,
      "invalid-argument",
    ],
    [
      "an 'in' with no values",
      "query",
      JSON.stringify({ query: { collection: "users", where: [{ field: "a", op: "in", value: [] }] } }),
      400,
      "invalid-argument",
    ],
    [
      "inequalities on two fields",
      "query",
      JSON.stringify({
        query: {
          collection: "users",
          where: [
            { field: "a", op: ">", value: 1 },
            { field: "b", op: "<", value: 1 },
          ],
        },
      }),
      400,
      "invalid-argument",
    ],
  ];
  it.each(cases)("%s gets a clear error", async (_name, op, body, status, code) => {
    const r = await post(server.origin, op, body);
    expect(r.status).toBe(status);
    expect(r.body.error?.code).toBe(code);
    expect(r.body.error?.message.length).toBeGreaterThan(5);
  });

  it("an oversized request body is refused with 413 before it is read", async () => {
    const socket = net.connect(server.port, "127.0.0.1");
    await new Promise((r) => socket.once("connect", r));
    let answer = "";
    socket.on("data", (d) => (answer += String(d)));
    const ended = new Promise((r) => socket.once("close", r));
    socket.write(`POST /v1/db/commit HTTP/1.1\r\nHost: x\r\nContent-Length: ${12 * 1024 * 1024}\r\n\r\n`);
    await ended;
    expect(answer).toMatch(/^HTTP\/1\.1 413 /);
    expect(answer).toContain("invalid-argument");
  });

  it("an oversized WebSocket frame closes that connection only", async () => {
    const ws = new WebSocket(`${server.origin.replace("http", "ws")}/v1/ws`);
    await new Promise((r) => ws.once("open", r));
    const closed = new Promise<number>((r) => ws.once("close", (code) => r(code)));
    ws.send("x".repeat(12 * 1024 * 1024));
    expect([1006, 1009]).toContain(await closed); // closed by the server (1006 when it cut our send short)
    const r = await post(server.origin, "get", JSON.stringify({ path: "keep/me" }));
    expect((r.body.document as { fields: unknown }).fields).toEqual({ ok: true });
  });

  it("bad WebSocket messages get error answers and the connection stays usable", async () => {
    const ws = new WebSocket(`${server.origin.replace("http", "ws")}/v1/ws`);
    await new Promise((r) => ws.once("open", r));
    const answers: Record<string, unknown>[] = [];
    ws.on("message", (m) => answers.push(JSON.parse(String(m))));
    const table: [string, (a: Record<string, unknown>) => boolean][] = [
      ["not json", (a) => a.type === "error"],
      [
        JSON.stringify({ op: "listen", target: 1, query: { collection: "a/b" } }),
        (a) => a.type === "error" && a.target === 1,
      ],
      [
        JSON.stringify({ op: "commit", id: 2, writes: [{ op: "set", path: "x" }] }),
        (a) => a.type === "result" && a.id === 2 && !!a.error,
      ],
      [JSON.stringify({ op: "get", id: 3, path: "keep/me" }), (a) => a.type === "result" && a.id === 3 && !!a.result],
    ];
    for (const [message] of table) ws.send(message);
    await new Promise<void>((resolve) => {
      const check = () => (answers.length >= table.length ? resolve() : setTimeout(check, 5));
      check();
    });
    for (const [, matches] of table) expect(answers.some(matches)).toBe(true);
    ws.close();
  });

  it("a half-open client does not hold up other clients", async () => {
    const socket = net.connect(server.port, "127.0.0.1");
    await new Promise((r) => socket.once("connect", r));
    socket.write('POST /v1/db/get HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n{"pa');
    const r = await post(server.origin, "get", JSON.stringify({ path: "keep/me" }));
    expect(r.status).toBe(200);
    expect((await fetch(`${server.origin}/healthz`)).status).toBe(200);
    socket.destroy();
  });
});
