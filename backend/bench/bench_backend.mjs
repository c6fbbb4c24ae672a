// A uvo-backend for the benchmarks: started on a free loopback port and a data folder of the caller's, and
// called over its HTTP API.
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

// POSTs `body` as JSON to `route` (with the bearer `token` when given) and resolves to the answer; an error
// answer throws, unless its code is one of `allowed`, which resolves to { error: code }.
export async function postJson(origin, route, body, token, allowed = []) {
  const r = await fetch(origin + route, {
    method: "POST",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  const json = await r.json();
  if (!r.ok) {
    const code = json?.error?.code;
    if (allowed.includes(code)) return { error: code };
    throw new Error(`${route}: ${r.status} ${JSON.stringify(json)}`);
  }
  return json;
}
