// Starts the real uvo-backend serving the static export (out/) on a free loopback port, for every browser
// test. Tests read the address from UVO_BASE_URL (the `baseURL` fixture in e2e/fixtures.ts does it for them).
// With UVO_BASE_URL already set, that server is used instead and nothing is started.

import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { startFakeLyricsProvider } from "./fake-lyrics-provider";

const LISTENING = /^uvo-backend listening on (http:\/\/\S+)$/;

function waitForAddress(child: ChildProcess): Promise<string> {
  return new Promise((resolve, reject) => {
    let stderr = "";
    child.stderr?.on("data", (chunk) => {
      stderr += String(chunk);
    });
    const lines = createInterface({ input: child.stdout! });
    lines.on("line", (line) => {
      const m = LISTENING.exec(line.trim());
      if (m) resolve(m[1]);
    });
    child.once("error", reject);
    child.once("exit", (code, signal) =>
      reject(new Error(`uvo-backend ended before listening (code ${code}, signal ${signal}):\n${stderr}`)),
    );
  });
}

export default async function globalSetup(): Promise<(() => Promise<void>) | void> {
  if (process.env.UVO_BASE_URL) return;
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
  const binary = path.join(path.resolve(root, process.env.BUILD_DIR ?? "build"), "bin", "uvo-backend");
  const webRoot = path.join(root, "out");
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build the backend first (make build).`);
  if (!existsSync(path.join(webRoot, "index.html")))
    throw new Error(`${webRoot} holds no export: run npm run build first.`);

  const dataDir = mkdtempSync(path.join(tmpdir(), "uvo-e2e-"));
  // "fetchLyrics" asks a fake lyrics provider on loopback.
  const lyrics = await startFakeLyricsProvider();
  const child = spawn(
    binary,
    [
      "--address",
      "127.0.0.1:0",
      "--data-dir",
      dataDir,
      "--web-root",
      webRoot,
      "--admin-email",
      process.env.NEXT_PUBLIC_ADMIN_EMAIL ?? "admin@uvo.local",
    ],
    // Every test account signs up from this one address: lift the per-address sign-up throttle.
    {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, UVO_SIGNUP_LIMIT: "100000", UVO_LYRICS_PROVIDER: lyrics.url },
    },
  );
  const stop = async () => {
    await lyrics.close();
    if (child.exitCode === null && child.signalCode === null) {
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await exited;
    }
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    process.env.UVO_BASE_URL = await waitForAddress(child);
    // Tests that read the server's files (the mail outbox) find them here.
    process.env.UVO_E2E_DATA_DIR = dataDir;
  } catch (err) {
    await stop();
    throw err;
  }
  return stop;
}
