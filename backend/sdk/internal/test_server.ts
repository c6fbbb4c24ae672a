// Test helper: starts the real uvo-backend on a free loopback port with a temporary data folder. Without the
// binary the server tests skip, except under CI (CI=true), where importing this module fails them.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { serverDatabaseArgs, TEST_KEY_SECRET } from "./test_database";

export const BACKEND_BINARY = path.resolve(process.env.BUILD_DIR ?? "build", "bin", "uvo-backend");
export const backendMissing = !existsSync(BACKEND_BINARY);
if (backendMissing) {
  const need = `the backend integration tests need ${BACKEND_BINARY}; build it first (make build, or set BUILD_DIR).`;
  // On a developer's machine the server tests skip with a warning; under CI a missing server fails them.
  if (process.env.CI === "true") throw new Error(`uvo-backend is missing: ${need}`);
  console.warn(`SKIPPED: ${need}`);
}

export interface RunningServer {
  origin: string;
  port: number;
  dataDir: string;
  process: ChildProcess;
  /** Stops the server (SIGTERM, or SIGKILL) and waits for it to exit. */
  stop(signal?: NodeJS.Signals): Promise<void>;
  /** Removes the data folder. */
  cleanup(): void;
}

/**
 * Starts a server. By default its rules allow everything and it keeps its data as the suites run (embedded, or
 * on PostgreSQL under UVO_TEST_SERVER_DATABASE); `rules: true` keeps the access rules, `database` names a
 * PostgreSQL database that several servers share, `env` adds environment variables.
 */
export async function startServer(
  options: {
    dataDir?: string;
    port?: number;
    args?: string[];
    rules?: boolean;
    database?: string;
    env?: Record<string, string>;
  } = {},
): Promise<RunningServer> {
  const dataDir = options.dataDir ?? mkdtempSync(path.join(tmpdir(), "uvo-backend-test-"));
  const database = options.database
    ? ["--database", options.database, "--key-secret", TEST_KEY_SECRET]
    : serverDatabaseArgs(dataDir);
  const child = spawn(
    BACKEND_BINARY,
    [
      "--address",
      `127.0.0.1:${options.port ?? 0}`,
      "--data-dir",
      dataDir,
      ...(options.rules ? [] : ["--insecure-allow-all"]),
      "--log-level",
      "error",
      ...database,
      ...(options.args ?? []),
    ],
    { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, ...options.env } },
  );
  let stderr = "";
  child.stderr!.on("data", (d) => (stderr += String(d)));
  const port = await new Promise<number>((resolve, reject) => {
    let out = "";
    child.stdout!.on("data", (d) => {
      out += String(d);
      const m = /uvo-backend listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.on("exit", (code) => reject(new Error(`uvo-backend exited with ${code}: ${stderr}`)));
  });
  const exited = new Promise<void>((resolve) => child.on("exit", () => resolve()));
  return {
    origin: `http://127.0.0.1:${port}`,
    port,
    dataDir,
    process: child,
    async stop(signal: NodeJS.Signals = "SIGTERM") {
      if (child.exitCode === null && child.signalCode === null) child.kill(signal);
      await exited;
    },
    cleanup() {
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
