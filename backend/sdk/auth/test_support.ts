// Test helpers for the auth and storage integration tests: the real uvo-backend with the access rules on
// (no --insecure-allow-all), a page-like localStorage, and ID tokens signed with the server's own key
// (read from its data folder) for the expiry and forgery cases.
import { spawn, type ChildProcess } from "node:child_process";
import { createPrivateKey, sign } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { BACKEND_BINARY } from "../internal/test_server";
import { serverDatabaseArgs } from "../internal/test_database";

export interface Backend {
  origin: string;
  dataDir: string;
  process: ChildProcess;
  log(): string;
  stop(): Promise<void>;
}

/** Starts uvo-backend with the rules on; `env` adds environment settings (UVO_REVEAL_UNKNOWN_ACCOUNTS, …). */
export async function startBackend(
  env: Record<string, string> = {},
  args: string[] = [],
  dir?: string,
): Promise<Backend> {
  const dataDir = dir ?? mkdtempSync(path.join(tmpdir(), "uvo-auth-test-"));
  const child = spawn(
    BACKEND_BINARY,
    ["--address", "127.0.0.1:0", "--data-dir", dataDir, ...serverDatabaseArgs(dataDir), ...args],
    {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, ...env },
    },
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
  const exited = new Promise<void>((resolve) => child.on("exit", () => resolve()));
  return {
    origin,
    dataDir,
    process: child,
    log: () => stderr,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** A Map-backed stand-in for the page's localStorage (Node has none). */
export function installLocalStorage(): Map<string, string> {
  const map = new Map<string, string>();
  const storage = {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, String(v)),
    removeItem: (k: string) => void map.delete(k),
    clear: () => map.clear(),
    key: (i: number) => [...map.keys()][i] ?? null,
    get length() {
      return map.size;
    },
  };
  Object.defineProperty(globalThis, "localStorage", { value: storage, configurable: true, writable: true });
  return map;
}

const b64url = (b: Buffer | string) => Buffer.from(b).toString("base64url");

/** Signs `claims` as an EdDSA JWT with the key kept in `<dataDir>/keys/<file>` (or a given seed). */
export function signWithKeyFile(dataDir: string, claims: Record<string, unknown>, file = "id-token-key.json"): string {
  const stored = JSON.parse(readFileSync(path.join(dataDir, "keys", file), "utf8")) as { kid: string; seed: string };
  return signWithSeed(Buffer.from(stored.seed, "base64url"), stored.kid, claims);
}

export function signWithSeed(seed: Buffer, kid: string, claims: Record<string, unknown>): string {
  const key = createPrivateKey({
    key: Buffer.concat([Buffer.from("302e020100300506032b657004220420", "hex"), seed]),
    format: "der",
    type: "pkcs8",
  });
  const input = `${b64url(JSON.stringify({ alg: "EdDSA", typ: "JWT", kid }))}.${b64url(JSON.stringify(claims))}`;
  return `${input}.${b64url(sign(null, Buffer.from(input), key))}`;
}

/** The claims of a JWT (unverified). */
export function claimsOf(token: string): Record<string, unknown> {
  return JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString("utf8")) as Record<string, unknown>;
}

/** The texts of the mails in the server's outbox. */
export function outbox(dataDir: string): string[] {
  const dir = path.join(dataDir, "outbox");
  let names: string[] = [];
  try {
    names = readdirSync(dir).sort();
  } catch {
    return [];
  }
  return names.map((n) => readFileSync(path.join(dir, n), "utf8"));
}

/** Answers with the JSON body and the status of a request to the backend. */
export async function call(
  origin: string,
  method: string,
  pathAndQuery: string,
  body?: unknown,
  token?: string,
): Promise<{ status: number; body: Record<string, unknown> }> {
  const headers: Record<string, string> = {};
  if (body !== undefined) headers["Content-Type"] = "application/json";
  if (token) headers.Authorization = `Bearer ${token}`;
  const r = await fetch(origin + pathAndQuery, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await r.text();
  let parsed: Record<string, unknown> = {};
  try {
    parsed = JSON.parse(text) as Record<string, unknown>;
  } catch {
    parsed = { text };
  }
  return { status: r.status, body: parsed };
}
