// The Songs board at the song limit: time from navigation to /songs until the board has drawn every card,
// with 1,000 songs divided by the same with 10 songs, measured side by side in one Chromium run (medians of
// alternating runs). Prints `bench ui.songs.render_ratio_1000_vs_10 <x> x`.
//
// Needs the static export in out/ and build/bin/uvo-backend; starts its own server on a free port.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const binary = path.join(root, process.env.BUILD_DIR ?? "build", "bin", "uvo-backend");
const RUNS = Number(process.env.UVO_BENCH_RUNS ?? 5);
const PASSWORD = "bench password 1";

function startServer() {
  const dataDir = mkdtempSync(path.join(tmpdir(), "uvo-songs-bench-"));
  const child = spawn(binary, ["--address", "127.0.0.1:0", "--data-dir", dataDir, "--web-root", path.join(root, "out")], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const origin = new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += String(d);
      const m = /uvo-backend listening on (http:\/\/\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.once("exit", (code) => reject(new Error(`uvo-backend ended (${code})`)));
  });
  const stop = async () => {
    if (child.exitCode === null) {
      const done = new Promise((r) => child.once("exit", r));
      child.kill("SIGTERM");
      await done;
    }
    rmSync(dataDir, { recursive: true, force: true });
  };
  return { origin, stop };
}

async function post(origin, route, body, token) {
  const res = await fetch(`${origin}${route}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${route}: ${res.status} ${JSON.stringify(json)}`);
  return json;
}

const STATUSES = ["To Learn", "Learning", "Priority", "Mastered"];

/** A student with `n` songs (realistic fields: notes, a resource link, lyrics on some). */
async function studentWithSongs(origin, n) {
  const email = `bench-${n}-${Date.now()}@example.com`;
  const session = await post(origin, "/v1/auth/signUp", { email, password: PASSWORD });
  const { uid } = session.user;
  const token = session.idToken;
  const stamps = [{ field: "createdAt", kind: "serverTimestamp" }, { field: "updatedAt", kind: "serverTimestamp" }];
  await post(origin, "/v1/db/commit", {
    writes: [{
      op: "set", path: `users/${uid}`,
      data: { role: "student", displayName: `Bench ${n}`, email, preferences: { songsViewMode: "board", showPageUpdateToasts: true } },
      transforms: stamps,
    }],
  }, token);
  for (let start = 0; start < n; start += 250) {
    const writes = [];
    for (let i = start; i < Math.min(n, start + 250); i++) {
      writes.push({
        op: "set",
        path: `users/${uid}/songs/song${String(i).padStart(5, "0")}`,
        data: {
          title: `Song number ${i}`, artist: `Artist ${i % 37}`, status: STATUSES[i % 4], score: i % 5 === 0 ? null : i % 101,
          notes: "Work on the bridge, keep the tempo steady.", lyrics: i % 3 === 0 ? "La la la" : "",
          albumArtUrl: "/placeholder-song-art.svg", associatedResources: ["https://tabs.example/song"], isStarred: i % 7 === 0,
        },
        transforms: stamps,
      });
    }
    await post(origin, "/v1/db/commit", { writes }, token);
  }
  return { email, n };
}

async function signedInPage(browser, origin, email) {
  const context = await browser.newContext({ baseURL: origin, viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  await page.goto("/auth/login/");
  await page.getByLabel("Email Address").first().fill(email);
  await page.getByLabel("Password").first().fill(PASSWORD);
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await page.waitForURL(/\/dashboard\/?$/, { timeout: 60_000 });
  return page;
}

/** Milliseconds from navigation to the frame after the board holds all `n` cards. */
async function timeBoard(page, n) {
  await page.goto("/dashboard/");
  const start = Date.now();
  await page.goto("/songs/");
  await page.waitForFunction(
    (want) => document.querySelector(`[data-song-board="${want}"]`)?.querySelectorAll("[data-song-card]").length === want,
    n,
    { polling: "raf", timeout: 120_000 },
  );
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
  return Date.now() - start;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = startServer();
let browser;
try {
  const origin = await server.origin;
  const small = await studentWithSongs(origin, 10);
  const large = await studentWithSongs(origin, 1000);
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const smallPage = await signedInPage(browser, origin, small.email);
  const largePage = await signedInPage(browser, origin, large.email);
  await timeBoard(smallPage, 10); // warm-up: caches and the route's code
  await timeBoard(largePage, 1000);
  const smallTimes = [];
  const largeTimes = [];
  for (let i = 0; i < RUNS; i++) {
    smallTimes.push(await timeBoard(smallPage, 10));
    largeTimes.push(await timeBoard(largePage, 1000));
  }
  console.error(`songs board: 10 songs ${median(smallTimes)} ms, 1000 songs ${median(largeTimes)} ms (medians of ${RUNS})`);
  console.log(`bench ui.songs.render_ratio_1000_vs_10 ${(median(largeTimes) / median(smallTimes)).toFixed(2)} x`);
} finally {
  await browser?.close();
  await server.stop();
}
