// Starts uvo-backend for a benchmark on a free loopback port and a data folder of the caller's.
import { spawn } from "node:child_process";

// Resolves to { origin, pid, stop() } once the server says where it listens; rejects when it exits first.
// `args` are extra flags, `env` extra environment variables; the server's error output goes to ours when `showErrors`.
export async function startBackend(binary, dir, { args = [], env = {}, showErrors = false } = {}) {
  const child = spawn(binary, ["--address", "127.0.0.1:0", "--data-dir", dir, "--log-level", "error", ...args], {
    stdio: ["ignore", "pipe", showErrors ? "inherit" : "pipe"],
    env: { ...process.env, ...env },
  });
  const origin = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /uvo-backend listening on (http:\/\/\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.on("exit", (c) => reject(new Error(`uvo-backend exited with ${c}`)));
  });
  return {
    origin,
    pid: child.pid,
    async stop() {
      const done = new Promise((r) => child.once("exit", r));
      child.kill("SIGTERM");
      await done;
    },
  };
}
