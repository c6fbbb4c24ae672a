// Fairness under a flood, on loopback; prints a `bench <name> <value> <unit>` line.
//   backend.fair.read_p99_ms_under_flood  another user's document reads (p99) while one connection sends
//                                         thousands of requests without reading the answers
// Usage: node fair_bench.mjs <uvo-backend binary>
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import WebSocket from "ws";
import { startBackend } from "./bench_backend.mjs";

const binary = process.argv[2];
const FLOOD = Number(process.env.UVO_BENCH_FLOOD_REQUESTS ?? 20000);
const READS = Number(process.env.UVO_BENCH_FAIR_READS ?? 300);

const dir = mkdtempSync(path.join(tmpdir(), "uvo-fair-bench-"));
const server = await startBackend(binary, dir, { args: ["--insecure-allow-all"] });
const { origin } = server;

function open() {
  const ws = new WebSocket(origin.replace("http", "ws") + "/v1/ws");
  return new Promise((resolve, reject) => {
    ws.once("open", () => resolve(ws));
    ws.once("error", reject);
  });
}

try {
  const seed = await fetch(`${origin}/v1/db/commit`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ writes: [{ op: "set", path: "bench/doc", data: { n: 1, text: "x".repeat(200) } }] }),
  });
  if (!seed.ok) throw new Error(`seed failed: ${seed.status}`);

  // The flooder: many queries and reads, never reading an answer.
  const flooder = await open();
  flooder._socket.pause();
  const query = { collection: "bench", where: [], orderBy: [] };
  for (let i = 0; i < FLOOD; i++) {
    flooder.send(JSON.stringify(i % 2 ? { op: "get", id: i, path: "bench/doc" } : { op: "query", id: i, query }));
  }

  const reader = await open();
  const pending = new Map();
  reader.on("message", (m) => {
    const msg = JSON.parse(String(m));
    pending.get(msg.id)?.(msg);
    pending.delete(msg.id);
  });
  const times = [];
  for (let i = 1; i <= READS; i++) {
    const t0 = performance.now();
    await new Promise((resolve) => {
      pending.set(i, resolve);
      reader.send(JSON.stringify({ op: "get", id: i, path: "bench/doc" }));
    });
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  const p99 = times[Math.min(times.length - 1, Math.floor(times.length * 0.99))];
  console.log(`bench backend.fair.read_p99_ms_under_flood ${p99.toFixed(1)} ms`);
  reader.close();
  flooder.terminate();
} finally {
  await server.stop();
  rmSync(dir, { recursive: true, force: true });
}
