// How long a node whose database connection was cut takes, once it is back, to hand its listeners every
// change the other node committed meanwhile. Node A reaches PostgreSQL through a TCP relay that the bench
// cuts for 5 s (every connection dropped, new ones refused) while writes go through node B; the figure is the
// time from the relay's return to the listener on A holding every one of those writes.
//   node catch_up_bench.mjs <uvo-backend> <database url> <work dir>
import net from "node:net";
import { mkdtempSync } from "node:fs";
import path from "node:path";
import WebSocket from "ws";
import { postJson, startBackend } from "./bench_backend.mjs";

const [binary, database, work] = process.argv.slice(2);
const CUT_MS = 5000;
const WRITES = Number(process.env.UVO_BENCH_CATCH_UP_WRITES ?? 500);

// The relay: forwards to PostgreSQL until cut.
const target = new URL(database);
let cut = false;
const open = new Set();
const relay = net.createServer((client) => {
  if (cut) return client.destroy();
  const upstream = net.connect(Number(target.port), target.hostname);
  for (const s of [client, upstream]) {
    open.add(s);
    s.on("close", () => open.delete(s));
    s.on("error", () => {
      client.destroy();
      upstream.destroy();
    });
  }
  client.pipe(upstream);
  upstream.pipe(client);
});
await new Promise((r) => relay.listen(0, "127.0.0.1", r));
const relayed = new URL(database);
relayed.port = String(relay.address().port);

// Both nodes share the database and so the secret that seals the keys kept there.
const keySecret = "bench-nodes-share-this-key-secret-0123456789";
const a = await startBackend(binary, mkdtempSync(path.join(work, "a-")), {
  args: ["--insecure-allow-all", "--database", relayed.toString()],
  env: { UVO_KEY_SECRET: keySecret },
});
const b = await startBackend(binary, mkdtempSync(path.join(work, "b-")), {
  args: ["--insecure-allow-all", "--database", database],
  env: { UVO_KEY_SECRET: keySecret },
});
try {
  const seen = new Set();
  let waiter = null;
  const ws = new WebSocket(a.origin.replace("http", "ws") + "/v1/ws");
  await new Promise((resolve, reject) => {
    ws.once("open", resolve);
    ws.once("error", reject);
  });
  const initial = new Promise((resolve) => {
    ws.on("message", (data) => {
      const parsed = JSON.parse(String(data));
      for (const m of Array.isArray(parsed) ? parsed : [parsed]) {
        if (m.type !== "snapshot") continue;
        for (const c of m.changes ?? []) if (c.type === "added") seen.add(c.doc.path);
        if (m.initial) resolve();
      }
      if (waiter && seen.size >= WRITES) waiter();
    });
  });
  ws.send(JSON.stringify({ op: "listen", target: 1, query: { collection: "catchup" } }));
  await initial;

  cut = true;
  for (const s of open) s.destroy();
  const cutAt = Date.now();
  for (let i = 0; i < WRITES; i += 10) {
    const writes = [];
    for (let j = i; j < Math.min(WRITES, i + 10); j++) writes.push({ op: "set", path: `catchup/d${j}`, data: { j } });
    await postJson(b.origin, "/v1/db/commit", { writes });
  }
  await new Promise((r) => setTimeout(r, Math.max(0, CUT_MS - (Date.now() - cutAt))));
  if (seen.size !== 0) throw new Error(`the cut node delivered ${seen.size} changes while cut off`);
  const back = performance.now();
  cut = false;
  await new Promise((resolve) => {
    waiter = resolve;
    if (seen.size >= WRITES) resolve();
  });
  console.log(`bench backend.cross_node.catch_up_ms ${(performance.now() - back).toFixed(1)} ms`);
  ws.close();
} finally {
  await a.stop();
  await b.stop();
  relay.close();
}
