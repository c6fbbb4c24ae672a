// Resource limits and sessions of the real uvo-backend on loopback: what one client (signed in or not)
// can cost the server and other users, and how long a session outlives its revocation.
import { spawn } from "node:child_process";
import http, { createServer, type Server } from "node:http";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { BACKEND_BINARY, backendMissing } from "@/backend/sdk/internal/test_server";
import { call, claimsOf, signWithKeyFile } from "@/backend/sdk/auth/test_support";

vi.setConfig({ testTimeout: 180_000, hookTimeout: 60_000 });

const MiB = 1 << 20;

interface Running {
  origin: string;
  port: number;
  pid: number;
  dataDir: string;
  log(): string;
  alive(): boolean;
  stop(): Promise<void>;
}

const running: Running[] = [];

/** Starts uvo-backend through a shell so that a descriptor limit and a umask can be set for it. */
async function start(opts: { args?: string[]; env?: Record<string, string>; shell?: string } = {}): Promise<Running> {
  const dataDir = mkdtempSync(path.join(tmpdir(), "uvo-limits-test-"));
  const child = spawn(
    "sh",
    ["-c", `${opts.shell ?? ""} exec "$0" "$@"`, BACKEND_BINARY, "--address", "127.0.0.1:0", "--data-dir", dataDir, ...(opts.args ?? [])],
    { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, ...(opts.env ?? {}) } },
  );
  let stderr = "";
  child.stderr!.on("data", (d) => (stderr += String(d)));
  const origin = await new Promise<string>((resolve, reject) => {
    let out = "";
    child.stdout!.on("data", (d) => {
      out += String(d);
      const m = /uvo-backend listening on (http:\/\/\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.on("exit", (code) => reject(new Error(`uvo-backend exited with ${code}: ${stderr}`)));
  });
  const exited = new Promise<void>((r) => child.on("exit", () => r()));
  const r: Running = {
    origin,
    port: Number(new URL(origin).port),
    pid: child.pid!,
    dataDir,
    log: () => stderr,
    alive: () => child.exitCode === null && child.signalCode === null,
    async stop() {
      if (r.alive()) child.kill("SIGTERM");
      await exited;
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
  running.push(r);
  return r;
}

afterAll(async () => {
  await Promise.all(running.map((r) => r.stop()));
});

function rssMiB(pid: number): number {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return Number(m![1]) / 1024;
}

/** CPU seconds the process has used so far. */
function cpuSeconds(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function openWs(origin: string): Promise<WebSocket> {
  const ws = new WebSocket(origin.replace("http", "ws") + "/v1/ws", { maxPayload: 64 * MiB });
  return new Promise((resolve, reject) => {
    ws.once("open", () => resolve(ws));
    ws.once("error", reject);
  });
}

/** Sends one request on a WebSocket and waits for the answer carrying its id (or the connection's end). */
function ask(ws: WebSocket, message: Record<string, unknown>): Promise<Record<string, unknown> | "closed"> {
  return new Promise((resolve) => {
    const onMessage = (m: WebSocket.RawData) => {
      const msg = JSON.parse(String(m)) as Record<string, unknown>;
      if (msg.id === message.id) {
        ws.off("message", onMessage);
        resolve(msg);
      }
    };
    ws.on("message", onMessage);
    ws.once("close", () => resolve("closed"));
    if (ws.readyState !== WebSocket.OPEN) return resolve("closed");
    ws.send(JSON.stringify(message));
  });
}

async function timedHealth(origin: string): Promise<number> {
  const t0 = performance.now();
  const r = await fetch(`${origin}/healthz`);
  expect(r.status).toBe(200);
  return performance.now() - t0;
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function signUp(origin: string, name: string): Promise<{ idToken: string; uid: string; email: string }> {
  const email = `${name}-${Date.now()}-${Math.random().toString(36).slice(2, 7)}@example.com`;
  const r = await call(origin, "POST", "/v1/auth/signUp", { email, password: "secret1" });
  expect(r.status).toBe(200);
  return { idToken: r.body.idToken as string, uid: (r.body.user as { uid: string }).uid, email };
}

describe.skipIf(backendMissing)("resource limits", () => {
  it("100 signed-out connections holding unfinished 10 MiB bodies and frames stay under 64 MiB of growth", async () => {
    const server = await start();
    await sleep(300);
    const before = rssMiB(server.pid);
    const sockets: net.Socket[] = [];
    const chunk = Buffer.alloc(MiB, 97);
    for (let i = 0; i < 50; i++) {
      const s = net.connect(server.port, "127.0.0.1");
      s.on("error", () => {});
      s.write(`POST /v1/db/commit HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: ${10 * MiB}\r\n\r\n`);
      for (let k = 0; k < 9; k++) s.write(chunk);
      sockets.push(s);
    }
    const frames: WebSocket[] = [];
    for (let i = 0; i < 50; i++) {
      const ws = await openWs(server.origin);
      ws.on("error", () => {});
      // One 10 MiB frame, of which 9 MiB are sent: the server would hold it all while waiting for the rest.
      const header = Buffer.from([0x81, 0xff, 0, 0, 0, 0, 0, 0xa0, 0, 0, 1, 2, 3, 4]);
      const raw = (ws as unknown as { _socket: net.Socket })._socket;
      raw.write(header);
      for (let k = 0; k < 9; k++) raw.write(chunk);
      frames.push(ws);
    }
    await sleep(3000);
    const growth = rssMiB(server.pid) - before;
    for (const s of sockets) s.destroy();
    for (const w of frames) w.terminate();
    expect(server.alive()).toBe(true);
    expect(growth).toBeLessThan(64);
    expect(await timedHealth(server.origin)).toBeGreaterThan(0);
  });

  it("a signed-in client may send a large body; a signed-out one is refused before the body is read", async () => {
    const server = await start();
    const me = await signUp(server.origin, "big");
    const body = JSON.stringify({ writes: [{ op: "set", path: `users/${me.uid}/notes/n1`, data: { content: "x".repeat(200 * 1024) } }] });
    const anonymous = await fetch(`${server.origin}/v1/db/commit`, { method: "POST", headers: { "Content-Type": "application/json" }, body });
    expect(anonymous.status).toBe(401);
    const signedIn = await call(server.origin, "POST", "/v1/db/commit", JSON.parse(body), me.idToken);
    // Past the body gate: the rules decide (this server has no profile for the note's owner to check).
    expect(signedIn.status).not.toBe(401);
  });

  it("recovers when connections exhaust its descriptors, without spinning, and keeps serving the open ones", async () => {
    const server = await start({ shell: "ulimit -n 128;" });
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const keptAlive = () =>
      new Promise<number>((resolve, reject) => {
        http
          .get(`${server.origin}/healthz`, { agent }, (res) => {
            res.resume();
            res.on("end", () => resolve(res.statusCode ?? 0));
          })
          .on("error", reject);
      });
    expect(await keptAlive()).toBe(200);
    const flood: net.Socket[] = [];
    for (let i = 0; i < 300; i++) {
      const s = net.connect(server.port, "127.0.0.1");
      s.on("error", () => {});
      flood.push(s);
    }
    await sleep(1000);
    const cpu0 = cpuSeconds(server.pid);
    await sleep(2000);
    const cpuUsed = cpuSeconds(server.pid) - cpu0;
    expect(cpuUsed).toBeLessThan(0.5);
    expect(await keptAlive()).toBe(200);
    for (const s of flood) s.destroy();
    await sleep(1500);
    expect(await timedHealth(server.origin)).toBeGreaterThan(0);
    agent.destroy();
  });

  it("a connection flooding requests without reading does not delay another user's read beyond 200 ms", async () => {
    const server = await start({ args: ["--insecure-allow-all", "--log-level", "error"] });
    await call(server.origin, "POST", "/v1/db/commit", { writes: [{ op: "set", path: "c/doc", data: { text: "x".repeat(500) } }] });
    const flooder = await openWs(server.origin);
    (flooder as unknown as { _socket: net.Socket })._socket.pause();
    const query = { collection: "c", where: [], orderBy: [] };
    for (let i = 0; i < 2000; i++) flooder.send(JSON.stringify(i % 2 ? { op: "get", id: i, path: "c/doc" } : { op: "query", id: i, query }));
    await sleep(200);
    const reader = await openWs(server.origin);
    const times: number[] = [];
    for (let i = 1; i <= 9; i++) {
      const t0 = performance.now();
      const answer = await ask(reader, { op: "get", id: i, path: "c/doc" });
      times.push(performance.now() - t0);
      expect(answer).not.toBe("closed");
    }
    flooder.terminate();
    reader.close();
    expect(median(times)).toBeLessThan(200);
  });

  it("bounds the listeners one connection may hold, windowed queries most of all", async () => {
    const server = await start({ args: ["--insecure-allow-all", "--log-level", "error"] });
    const ws = await openWs(server.origin);
    const answers = new Map<number, string>();
    ws.on("message", (m) => {
      const msg = JSON.parse(String(m)) as { target?: number; type: string; error?: { code: string } };
      if (msg.target !== undefined && !answers.has(msg.target)) answers.set(msg.target, msg.error?.code ?? msg.type);
    });
    const windowed = { collection: "c", where: [], orderBy: [], limit: 5 };
    for (let t = 1; t <= 101; t++) ws.send(JSON.stringify({ op: "listen", target: t, query: windowed }));
    for (let t = 102; t <= 1001; t++) ws.send(JSON.stringify({ op: "listen", target: t, path: `c/d${t}` }));
    ws.send(JSON.stringify({ op: "listen", target: 1002, path: "c/one-too-many" }));
    for (let i = 0; i < 100 && answers.size < 1002; i++) await sleep(100);
    const count = (code: string, from: number, to: number) =>
      [...answers].filter(([t, c]) => t >= from && t <= to && c === code).length;
    expect(count("snapshot", 1, 100)).toBe(100);
    expect(answers.get(101)).toBe("resource-exhausted");
    expect(count("snapshot", 102, 1001)).toBe(900);
    expect(answers.get(1002)).toBe("resource-exhausted");
    ws.close();
  });

  it("four slow provider calls leave /healthz and a read under 200 ms", async () => {
    const slow: Server = createServer((_req, res) => {
      setTimeout(() => res.end("{}"), 8000);
    });
    await new Promise<void>((r) => slow.listen(0, "127.0.0.1", () => r()));
    const providerPort = (slow.address() as net.AddressInfo).port;
    try {
      const server = await start({ env: { UVO_LYRICS_PROVIDER: `http://127.0.0.1:${providerPort}`, UVO_LYRICS_TIMEOUT_MS: "8000" } });
      const me = await signUp(server.origin, "lyrics");
      const calls = Array.from({ length: 4 }, (_, i) =>
        call(server.origin, "POST", "/v1/functions/europe-west1/fetchLyrics", { data: { songTitle: `Song ${i}`, artistName: "Nobody" } }, me.idToken),
      );
      await sleep(500);
      const health: number[] = [];
      const reads: number[] = [];
      for (let i = 0; i < 5; i++) {
        health.push(await timedHealth(server.origin));
        const t0 = performance.now();
        const r = await call(server.origin, "POST", "/v1/db/get", { path: `users/${me.uid}` }, me.idToken);
        reads.push(performance.now() - t0);
        expect(r.status).toBe(200);
      }
      expect(median(health)).toBeLessThan(200);
      expect(median(reads)).toBeLessThan(200);
      await Promise.all(calls);
    } finally {
      slow.closeAllConnections();
      slow.close();
    }
  });

  it("keeps its data files private whatever the umask, and logs no reset link", async () => {
    const server = await start({ shell: "umask 022;" });
    const me = await signUp(server.origin, "files");
    await call(server.origin, "POST", "/v1/auth/sendPasswordResetEmail", { email: me.email });
    const upload = await fetch(`${server.origin}/v1/storage/o?name=${encodeURIComponent(`avatars/${me.uid}/profilePicture`)}`, {
      method: "POST",
      headers: { "Content-Type": "image/png", Authorization: `Bearer ${me.idToken}` },
      body: new Uint8Array(10),
    });
    expect(upload.status).toBe(200);
    const modes = ["accounts.db", "documents.sqlite", "storage/files.db"].map(
      (f) => `${f} ${(statSync(path.join(server.dataDir, f)).mode & 0o777).toString(8)}`,
    );
    expect(modes).toEqual(["accounts.db 600", "documents.sqlite 600", "storage/files.db 600"]);
    await sleep(200);
    expect(server.log()).not.toContain("oobCode=");
  });
});

describe.skipIf(backendMissing)("sign-in and sign-up throttles", () => {
  it("counts 5 of 40 parallel wrong passwords, and locks no other account on the same address", async () => {
    const server = await start();
    const victim = await signUp(server.origin, "victim");
    const attempts = await Promise.all(
      Array.from({ length: 40 }, () => call(server.origin, "POST", "/v1/auth/signInWithPassword", { email: victim.email, password: "wrong-one" })),
    );
    const wrong = attempts.filter((a) => a.status === 400).length;
    expect(wrong).toBe(5);
    expect(attempts.filter((a) => a.status === 429).length).toBe(35);
    // Another user of the same machine still signs in.
    const neighbour = await signUp(server.origin, "neighbour");
    const ok = await call(server.origin, "POST", "/v1/auth/signInWithPassword", { email: neighbour.email, password: "secret1" });
    expect(ok.status).toBe(200);
  });

  it("throttles sign-ups from one address", async () => {
    const server = await start({ env: { UVO_SIGNUP_LIMIT: "3" } });
    const statuses: number[] = [];
    for (let i = 0; i < 5; i++) {
      const r = await call(server.origin, "POST", "/v1/auth/signUp", { email: `many${i}-${Date.now()}@example.com`, password: "secret1" });
      statuses.push(r.status);
    }
    expect(statuses).toEqual([200, 200, 200, 429, 429]);
  });
});

describe.skipIf(backendMissing)("sessions on a live connection", () => {
  it("a signed-out WebSocket may send only small messages; once signed in, large ones", async () => {
    const server = await start();
    const me = await signUp(server.origin, "ws");
    const big = { op: "get", id: 2, path: `users/${me.uid}`, pad: "x".repeat(200 * 1024) };
    const signedOut = await openWs(server.origin);
    expect(await ask(signedOut, big)).toBe("closed");
    const signedIn = await openWs(server.origin);
    expect(await ask(signedIn, { op: "auth", id: 1, token: me.idToken })).toMatchObject({ uid: me.uid });
    expect(await ask(signedIn, big)).not.toBe("closed");
    signedIn.close();
  });

  it.each(["deleted", "disabled", "expired"])("the live connection of a session whose account is %s (or token expired) stops working", async (how) => {
    const server = await start();
    const me = await signUp(server.origin, how);
    let token = me.idToken;
    if (how === "expired") {
      const now = Math.floor(Date.now() / 1000);
      token = signWithKeyFile(server.dataDir, { ...claimsOf(me.idToken), iat: now, exp: now + 2 });
    }
    const ws = await openWs(server.origin);
    const closed = new Promise<void>((r) => ws.once("close", () => r()));
    expect(await ask(ws, { op: "auth", id: 1, token })).toMatchObject({ uid: me.uid });
    expect(await ask(ws, { op: "get", id: 2, path: `users/${me.uid}` })).toMatchObject({ type: "result" });
    if (how === "deleted") {
      expect((await call(server.origin, "POST", "/v1/auth/delete", {}, me.idToken)).status).toBe(200);
    } else if (how === "disabled") {
      const { execFileSync } = await import("node:child_process");
      execFileSync(BACKEND_BINARY, ["users", "disable", me.email, "--data-dir", server.dataDir]);
    }
    const ended = await Promise.race([closed.then(() => true), sleep(6000).then(() => false)]);
    expect(ended).toBe(true);
  });
});
