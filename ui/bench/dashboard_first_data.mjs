// The linked student's Dashboard: time from navigation until every widget shows its data, divided by the time
// until the first widget does, in one page load (medians over runs). Near 1 means the widgets load together,
// not one after another. Prints `bench ui.dashboard.first_data_ms_ratio <x> x`.
//
// Needs the static export in out/ and build/bin/uvo-backend; starts its own server (rules on) on a free port.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const binary = path.join(root, process.env.BUILD_DIR ?? "build", "bin", "uvo-backend");
const RUNS = Number(process.env.UVO_BENCH_RUNS ?? 5);
const PASSWORD = "bench password 1";
const WIDGETS = 6;

function startServer() {
  const dataDir = mkdtempSync(path.join(tmpdir(), "uvo-dashboard-bench-"));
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

const commit = (origin, token, writes) => post(origin, "/v1/db/commit", { writes }, token);
const stamp = (field) => ({ field, kind: "serverTimestamp" });
const at = (date) => ({ $timestamp: { seconds: Math.floor(date.getTime() / 1000), nanos: 0 } });

async function account(origin, label, role, extra = {}) {
  const email = `bench-${label}-${Date.now()}@example.com`;
  const session = await post(origin, "/v1/auth/signUp", { email, password: PASSWORD });
  const { uid } = session.user;
  await commit(origin, session.idToken, [{
    op: "set", path: `users/${uid}`,
    data: { role, displayName: `Bench ${label}`, email, lessonsRemaining: 0, ...extra },
    transforms: [stamp("createdAt")],
  }]);
  return { uid, email, token: session.idToken };
}

/** A teacher with news and a student linked to them, with songs, lessons and activity; every widget shown. */
async function seed(origin) {
  const teacher = await account(origin, "teacher", "teacher");
  const teacherId = "UVO-TCHR-BENCH01";
  await commit(origin, teacher.token, [{ op: "set", path: `teachers/${teacher.uid}`, data: { name: "Bench Teacher", email: teacher.email, teacherId } }]);
  const student = await account(origin, "student", "student", {
    preferences: { dashboardWidgetPreferences: { visibility: { rewards: true, activity: true }, order: [] } },
  });
  await post(origin, "/v1/functions/europe-west1/linkToTeacher", { data: { teacherId } }, student.token);

  const day = new Date();
  day.setHours(0, 0, 0, 0);
  const writes = [];
  for (let i = 0; i < 5; i++) {
    const d = new Date(day);
    d.setDate(d.getDate() + 7 * (i + 1));
    writes.push({
      op: "set", path: `teacherAvailability/${teacher.uid}/slots/slot${i}`,
      data: {
        teacherUid: teacher.uid, date: at(d), startTime: "10:00", endTime: "11:00", isBooked: true,
        bookingStatus: i % 2 ? "confirmed" : "pending_teacher_approval", bookedByStudentUid: student.uid, studentBookingNotes: "",
      },
      transforms: [stamp("createdAt"), stamp("updatedAt")],
    });
  }
  for (let i = 0; i < 8; i++) {
    const d = new Date(day);
    d.setDate(d.getDate() - i);
    writes.push({
      op: "set", path: `newsItems/bench${i}`,
      data: { title: `News ${i}`, content: "Line one\nLine two", itemDate: at(d), authorUid: teacher.uid, authorName: "Bench Teacher" },
      transforms: [stamp("createdAt"), stamp("updatedAt")],
    });
  }
  await commit(origin, teacher.token, writes);

  const own = [];
  for (let i = 0; i < 20; i++) {
    own.push({
      op: "set", path: `users/${student.uid}/songs/song${i}`,
      data: { title: `Song ${i}`, artist: "Artist", status: ["To Learn", "Learning", "Priority", "Mastered"][i % 4] },
      transforms: [stamp("createdAt"), stamp("updatedAt")],
    });
    own.push({
      op: "set", path: `activityLog/bench-${student.uid}-${i}`,
      data: {
        actorUid: student.uid, actorName: "Bench student", actionType: "STUDENT_ADDED_SONG",
        details: { songTitle: `Song ${i}`, artist: "Artist", status: "To Learn" }, targetStudentUid: student.uid, targetTeacherUid: teacher.uid,
      },
      transforms: [stamp("timestamp")],
    });
  }
  await commit(origin, student.token, own);
  return student;
}

// Installed in the page before its scripts: when the first widget and when all widgets show their data,
// in milliseconds from the start of the navigation.
function watchWidgets(want) {
  const marks = { first: null, all: null };
  Object.defineProperty(window, "__dashboardMarks", { value: marks });
  const check = () => {
    const loaded = document.querySelectorAll('[id^="widget-"][data-loaded="true"]').length;
    const t = performance.now();
    if (loaded > 0 && marks.first === null) marks.first = t;
    if (loaded >= want && marks.all === null) marks.all = t;
  };
  new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-loaded"] });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = startServer();
let browser;
try {
  const origin = await server.origin;
  const student = await seed(origin);
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ baseURL: origin, viewport: { width: 1400, height: 900 } });
  await context.addInitScript(watchWidgets, WIDGETS);
  const page = await context.newPage();
  await page.goto("/auth/login/");
  await page.getByLabel("Email Address").first().fill(student.email);
  await page.getByLabel("Password").first().fill(PASSWORD);
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await page.waitForURL(/\/dashboard\/?$/, { timeout: 60_000 });

  const ratios = [];
  const firsts = [];
  const alls = [];
  for (let i = 0; i <= RUNS; i++) {
    await page.goto("/dashboard/");
    const marks = await page.waitForFunction(() => {
      const m = window.__dashboardMarks;
      return m && m.all !== null ? { first: m.first, all: m.all } : null;
    }, undefined, { polling: 50, timeout: 120_000 }).then((h) => h.jsonValue());
    if (i === 0) continue; // warm-up: caches and the route's code
    firsts.push(marks.first);
    alls.push(marks.all);
    ratios.push(marks.all / marks.first);
  }
  console.error(`dashboard: first widget ${median(firsts).toFixed(0)} ms, all ${WIDGETS} widgets ${median(alls).toFixed(0)} ms (medians of ${RUNS})`);
  console.log(`bench ui.dashboard.first_data_ms_ratio ${median(ratios).toFixed(2)} x`);
} finally {
  await browser?.close();
  await server.stop();
}
