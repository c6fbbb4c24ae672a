// A studio under load, on loopback with the access rules on. Prints `bench <name> <value> <unit>` lines:
//   backend.studio.action_to_listener_p50_ms / _p99_ms   from an action's first write being sent to every
//                                                        listener it affects having seen it
//   backend.studio.cpu_s_per_1k_actions                  the server's user+system CPU seconds per 1,000 actions
//   backend.studio.actions_per_s                         the actions completed per second (the steady rate kept)
// The studio: USERS accounts, a tenth of them teachers, each teacher with its students linked through
// "linkToTeacher". Every user holds one WebSocket with the Dashboard's listeners (a linked student: the
// profile, the link, the three newest songs, all songs, the activity about and by them, the teacher's news,
// their lessons; a teacher: the profile, the teacher entry, the requests waiting, the own news, the links).
// Students add and move songs, write notes and request lessons; teachers approve requests. Each action
// writes what the web UI writes (the document, then its activity entry).
// Settings: UVO_BENCH_STUDIO_USERS (1000), UVO_BENCH_STUDIO_SECONDS (60), UVO_BENCH_STUDIO_ACTIONS_PER_S (100).
// Usage: node studio_bench.mjs <uvo-backend binary> <indexes.json>
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { monitorEventLoopDelay } from "node:perf_hooks";
import WebSocket from "ws";
import { postJson as post, startBackend } from "./bench_backend.mjs";

const [binary, indexes] = process.argv.slice(2);
const USERS = Number(process.env.UVO_BENCH_STUDIO_USERS ?? 1000);
const SECONDS = Number(process.env.UVO_BENCH_STUDIO_SECONDS ?? 60);
const RATE = Number(process.env.UVO_BENCH_STUDIO_ACTIONS_PER_S ?? 100);
const TEACHERS = Math.max(1, Math.round(USERS / 10));
const SLOTS_PER_STUDENT = Math.ceil((SECONDS * RATE) / (USERS - TEACHERS)) + 5;
const PER_ADDRESS = 200; // connections per loopback source address, below the server's limit per address
const SETTLE_MS = 10_000; // how long the last actions may take to reach their listeners

if (!binary || !indexes) {
  console.error("usage: node studio_bench.mjs <uvo-backend binary> <indexes.json>");
  process.exit(2);
}

function start(dir, args) {
  return startBackend(binary, dir, {
    args: ["--indexes", indexes, ...args],
    env: { UVO_SIGNUP_LIMIT: String(USERS + 10) },
    showErrors: true,
  });
}

/** Runs `fn` over `items` with at most `width` at once. */
async function pool(items, width, fn) {
  let next = 0;
  await Promise.all(
    Array.from({ length: width }, async () => {
      while (next < items.length) {
        const i = next++;
        await fn(items[i], i);
      }
    }),
  );
}

/** User + system CPU seconds of a process so far. */
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime, stime in clock ticks (USER_HZ = 100)
}

const ts = (d) => ({ $timestamp: { seconds: Math.floor(d.getTime() / 1000), nanos: 0 } });
const hhmm = (m) => `${String(Math.floor(m / 60) % 24).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`;
const serverTime = (field) => ({ field, kind: "serverTimestamp" });
const eq = (field, value) => ({ field, op: "==", value });
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(sorted.length * p) - 1))];

/** Accounts, profiles, teacher entries, slots and songs (rules off), then the links (rules on). */
async function makeStudio(dir) {
  let s = await start(dir, ["--insecure-allow-all"]);
  const stamp = Date.now();
  const users = Array.from({ length: USERS }, (_, i) => ({ i, teacher: i < TEACHERS, name: `User ${i}` }));
  // Google accounts of the development identity provider: real accounts, made without hashing a thousand
  // passwords first.
  await pool(users, 8, async (u) => {
    const email = `studio-${i2s(u.i)}-${stamp}@example.com`;
    const { idToken } = await post(s.origin, "/__/dev-idp/token", { email, name: u.name, providerId: "google.com" });
    const r = await post(s.origin, "/v1/auth/signInWithIdp", { providerId: "google.com", idToken });
    u.uid = r.user.uid;
    u.token = r.idToken;
  });
  progress(`${USERS} accounts`);
  const teachers = users.filter((u) => u.teacher);
  const students = users.filter((u) => !u.teacher);
  students.forEach((st, k) => {
    st.teacherOf = teachers[k % teachers.length];
    st.slots = [];
    st.songs = [];
    st.lessonsRemaining = 1000;
  });
  teachers.forEach((t, k) => {
    t.teacherId = `UVO-TCHR-${k.toString(36).toUpperCase().padStart(4, "0")}`;
    t.pending = [];
  });
  const writes = [];
  for (const u of users) {
    writes.push({
      op: "set",
      path: `users/${u.uid}`,
      data: u.teacher
        ? { role: "teacher", displayName: u.name, email: `${u.uid}@example.com` }
        : { role: "student", displayName: u.name, email: `${u.uid}@example.com`, lessonsRemaining: 1000, lessonCreditHistory: [] },
    });
    if (u.teacher) writes.push({ op: "set", path: `teachers/${u.uid}`, data: { teacherId: u.teacherId, name: u.name } });
  }
  const day = new Date();
  day.setHours(0, 0, 0, 0);
  day.setDate(day.getDate() + 7);
  for (const st of students) {
    for (let j = 0; j < SLOTS_PER_STUDENT; j++) {
      const id = `s-${st.uid}-${j}`;
      st.slots.push(id);
      const d = new Date(day);
      d.setDate(d.getDate() + Math.floor(j / 48));
      writes.push({
        op: "set",
        path: `teacherAvailability/${st.teacherOf.uid}/slots/${id}`,
        data: { teacherUid: st.teacherOf.uid, date: ts(d), startTime: hhmm((j % 48) * 30), endTime: hhmm((j % 48) * 30 + 30), isBooked: false, bookingStatus: "available", bookedByStudentUid: null },
      });
    }
    for (let j = 0; j < 3; j++) {
      const id = `song-${j}`;
      st.songs.push(id);
      writes.push({ op: "set", path: `users/${st.uid}/songs/${id}`, data: { title: `Song ${j}`, artist: "Artist", status: "To Learn", updatedAt: ts(new Date(stamp - j * 1000)) } });
    }
  }
  for (let at = 0; at < writes.length; at += 400) await post(s.origin, "/v1/db/commit", { writes: writes.slice(at, at + 400) });
  await s.stop();
  progress(`profiles, teacher entries, ${students.length * SLOTS_PER_STUDENT} slots, songs`);

  s = await start(dir, []);
  await pool(students, 4, async (st) => {
    await post(s.origin, "/v1/functions/europe-west1/linkToTeacher", { data: { teacherId: st.teacherOf.teacherId } }, st.token);
  });
  progress(`${students.length} students linked to ${teachers.length} teachers`);
  return { server: s, users, teachers, students };
}

function progress(text) {
  console.error(`# studio: ${text}`);
}

function i2s(i) {
  return String(i).padStart(5, "0");
}

/** The Dashboard's listeners of one user: target number → listen message body. */
function dashboardListeners(u) {
  const t = u.teacher ? u : u.teacherOf;
  const activity = (field) => ({ collection: "activityLog", where: [eq(field, u.uid)], orderBy: [{ field: "timestamp", direction: "desc" }], limit: 10 });
  const news = { collection: "newsItems", where: [eq("authorUid", t.uid)], orderBy: [{ field: "itemDate", direction: "desc" }], limit: 3 };
  const byDay = [{ field: "date", direction: "asc" }, { field: "startTime", direction: "asc" }];
  if (u.teacher) {
    return {
      1: { path: `users/${u.uid}` },
      2: { path: `teachers/${u.uid}` },
      3: { query: { collection: `teacherAvailability/${u.uid}/slots`, where: [eq("bookingStatus", "pending_teacher_approval")], orderBy: byDay } },
      4: { query: news },
      5: { query: { collection: "studentTeacherLinks", where: [eq("teacherUid", u.uid)] } },
    };
  }
  return {
    1: { path: `users/${u.uid}` },
    2: { path: `studentTeacherLinks/${u.uid}` },
    3: { query: { collection: `users/${u.uid}/songs`, orderBy: [{ field: "updatedAt", direction: "desc" }], limit: 3 } },
    4: { query: { collection: `users/${u.uid}/songs` } },
    5: { query: activity("targetStudentUid") },
    6: { query: activity("actorUid") },
    7: { query: news },
    8: { query: { collection: `teacherAvailability/${t.uid}/slots`, where: [eq("bookedByStudentUid", u.uid)], orderBy: byDay } },
  };
}
const T = { profile: 1, songsRecent: 3, songsAll: 4, aboutMe: 5, byMe: 6, lessons: 8, pending: 3 };

/** Opens a user's connection, signs in and starts the Dashboard's listeners; resolves once all answered. */
function connect(origin, u, onChange) {
  const host = `127.0.0.${2 + Math.floor(u.i / PER_ADDRESS)}`;
  const ws = new WebSocket(origin.replace("http", "ws") + "/v1/ws", { localAddress: host, perMessageDeflate: false });
  u.ws = ws;
  u.nextId = 1;
  u.answers = new Map();
  const listeners = dashboardListeners(u);
  let waiting = Object.keys(listeners).length;
  return new Promise((resolve, reject) => {
    ws.on("error", reject);
    ws.on("open", () => ws.send(JSON.stringify({ op: "auth", id: 0, token: u.token })));
    ws.on("message", (data) => {
      const parsed = JSON.parse(data.toString());
      for (const m of Array.isArray(parsed) ? parsed : [parsed]) {
        if (m.type === "auth") {
          if (m.error) return reject(new Error(`sign-in: ${JSON.stringify(m.error)}`));
          for (const [target, body] of Object.entries(listeners)) ws.send(JSON.stringify({ op: "listen", target: Number(target), ...body }));
        } else if (m.type === "error") {
          reject(new Error(`listener ${m.target} of ${u.name}: ${JSON.stringify(m.error)}`));
        } else if (m.type === "result") {
          const done = u.answers.get(m.id);
          u.answers.delete(m.id);
          done?.(m);
        } else if (m.type === "snapshot") {
          if (m.initial) {
            if (--waiting === 0) resolve();
            continue;
          }
          if ("path" in m) onChange(u, m.target, m.path, m.doc);
          else for (const c of m.changes) onChange(u, m.target, c.doc ? c.doc.path : c.path, c.doc ?? null);
        }
      }
    });
  });
}

/** Sends one commit on the user's connection; resolves with the answer. */
function commit(u, writes) {
  const id = u.nextId++;
  return new Promise((resolve) => {
    u.answers.set(id, resolve);
    u.ws.send(JSON.stringify({ op: "commit", id, writes }));
  });
}

function activityWrite(actor, actionType, details, targetStudent, targetTeacher, id) {
  const data = { actorUid: actor.uid, actorName: actor.name, actionType, details, targetStudentUid: targetStudent.uid, targetTeacherUid: targetTeacher.uid };
  return { op: "set", path: `activityLog/${id}`, data, transforms: [serverTime("timestamp")] };
}

async function main() {
  const dir = mkdtempSync(path.join(tmpdir(), "uvo-studio-bench-"));
  let server = null;
  try {
    const studio = await makeStudio(dir);
    server = studio.server;
    const { users, teachers, students } = studio;

    // Expectations: "user:target:path" → the actions waiting for that listener to see that document so.
    const expected = new Map();
    const latencies = [];
    // Where an action's time goes: each commit's answer, and the last listener after the last answer.
    const ackTimes = [[], []];
    const afterLastAck = [];
    let failures = 0;
    let firstFailure = "";
    let outstanding = 0;
    const onChange = (u, target, p, doc) => {
      const key = `${u.i}:${target}:${p}`;
      const list = expected.get(key);
      if (!list) return;
      const now = performance.now();
      for (let k = list.length - 1; k >= 0; k--) {
        const e = list[k];
        if (!e.test(doc)) continue;
        list.splice(k, 1);
        if (--e.action.left === 0) {
          latencies.push(now - e.action.t0);
          if (e.action.acks.length === e.action.commits) afterLastAck.push(now - e.action.t0 - e.action.acks.at(-1));
          outstanding--;
        }
      }
      if (!list.length) expected.delete(key);
    };
    const expect = (action, u, target, p, test) => {
      action.left++;
      const key = `${u.i}:${target}:${p}`;
      if (!expected.has(key)) expected.set(key, []);
      expected.get(key).push({ action, test });
    };
    const check = (answer, writes) => {
      if (!answer.error) return;
      failures++;
      firstFailure ||= `${JSON.stringify(answer.error)} on ${writes.map((w) => `${w.op} ${w.path}`).join(", ")}`;
    };

    for (let at = 0; at < users.length; at += 50) await Promise.all(users.slice(at, at + 50).map((u) => connect(server.origin, u, onChange)));
    progress(`${users.length} connections holding the Dashboard's listeners; ${RATE} actions a second for ${SECONDS} s`);

    let seq = 0;
    const activityOf = (action, actor, student, type, details) => {
      const id = `a-${seq}-${actor.uid}`;
      const p = `activityLog/${id}`;
      expect(action, student, T.aboutMe, p, (d) => d !== null);
      if (actor === student) expect(action, student, T.byMe, p, (d) => d !== null);
      return activityWrite(actor, type, details, student, student.teacherOf, id);
    };
    const studentActions = [
      // Add a song.
      (st, action) => {
        const id = `song-b${seq}`;
        const p = `users/${st.uid}/songs/${id}`;
        st.songs.push(id);
        expect(action, st, T.songsRecent, p, (d) => d !== null);
        expect(action, st, T.songsAll, p, (d) => d !== null);
        return [
          [{ op: "set", path: p, data: { title: `Song ${seq}`, artist: "Artist", status: "To Learn", isStarred: false }, transforms: [serverTime("createdAt"), serverTime("updatedAt")] }],
          [activityOf(action, st, st, "SONG_ADDED", { songTitle: `Song ${seq}` })],
        ];
      },
      // Move a song to another column.
      (st, action) => {
        const id = st.songs[seq % st.songs.length];
        const p = `users/${st.uid}/songs/${id}`;
        const status = ["To Learn", "Learning", "Priority", "Mastered"][seq % 4];
        const mark = seq;
        expect(action, st, T.songsRecent, p, (d) => d?.fields.status === status && d.fields.benchMove === mark);
        expect(action, st, T.songsAll, p, (d) => d?.fields.status === status && d.fields.benchMove === mark);
        return [
          [{ op: "update", path: p, fields: { status, benchMove: mark }, transforms: [serverTime("updatedAt")] }],
          [activityOf(action, st, st, "SONG_STATUS_CHANGED", { songTitle: id, newStatus: status })],
        ];
      },
      // Write a note.
      (st, action) => {
        const id = `note-${seq}`;
        const note = { title: `Note ${seq}`, content: "Practised the bridge slowly.", type: "general", labels: [], isPrivate: false, authorUid: st.uid, authorName: st.name, studentUid: st.uid, isArchived: false };
        return [
          [{ op: "set", path: `users/${st.uid}/notes/${id}`, data: note, transforms: [serverTime("createdAt"), serverTime("updatedAt")] }],
          [activityOf(action, st, st, "NOTE_ADDED", { noteTitle: note.title })],
        ];
      },
      // Request a lesson: the slot and one credit in one commit.
      (st, action) => {
        const slotId = st.slots.shift();
        if (!slotId) return null;
        const t = st.teacherOf;
        const p = `teacherAvailability/${t.uid}/slots/${slotId}`;
        const left = --st.lessonsRemaining;
        expect(action, t, T.pending, p, (d) => d?.fields.bookingStatus === "pending_teacher_approval");
        expect(action, st, T.lessons, p, (d) => d?.fields.bookingStatus === "pending_teacher_approval");
        expect(action, st, T.profile, `users/${st.uid}`, (d) => d?.fields.lessonsRemaining === left);
        // The teacher sees the request to approve once it is stored (an approval must not overtake it).
        const stored = () => t.pending.push({ student: st, path: p });
        return Object.assign([
          [
            { op: "update", path: p, fields: { isBooked: true, bookingStatus: "pending_teacher_approval", bookedByStudentUid: st.uid, studentBookingNotes: "" }, transforms: [serverTime("updatedAt")] },
            {
              op: "update",
              path: `users/${st.uid}`,
              fields: {},
              transforms: [
                { field: "lessonsRemaining", kind: "increment", value: -1 },
                { field: "lessonCreditHistory", kind: "arrayUnion", value: [{ id: `${seq}-${slotId}`, date: ts(new Date()), description: "Lesson requested", amountChange: -1, actorName: st.name }] },
              ],
            },
          ],
          [activityOf(action, st, st, "LESSON_REQUESTED_BY_STUDENT", { slotId })],
        ], { stored });
      },
    ];
    // A teacher approves the oldest request waiting.
    const approve = (t, action) => {
      const req = t.pending.shift();
      if (!req) return null;
      expect(action, t, T.pending, req.path, (d) => d === null);
      expect(action, req.student, T.lessons, req.path, (d) => d?.fields.bookingStatus === "confirmed");
      return [
        [{ op: "update", path: req.path, fields: { bookingStatus: "confirmed" }, transforms: [serverTime("updatedAt")] }],
        [activityOf(action, t, req.student, "LESSON_REQUEST_APPROVED", { studentName: req.student.name })],
      ];
    };

    const act = async () => {
      seq++;
      const action = { t0: performance.now(), left: 0, acks: [], commits: 0, what: "" };
      // Every tenth action is a teacher approving a request; the others are students' own. A user does one
      // action at a time (a listener may see two quick changes of one document as one, the latest).
      let actor = null;
      let commits = null;
      if (seq % 10 === 0) {
        const t = teachers[(seq / 10) % teachers.length];
        const free = (x) => x.pending.length && !x.busy;
        actor = free(t) ? t : teachers.find(free);
        if (actor) commits = approve(actor, action);
        action.what = `approval by ${actor?.name}`;
      }
      if (!commits) {
        const first = Math.floor(Math.random() * students.length);
        for (let k = 0; k < students.length && (!actor || actor.busy); k++) actor = students[(first + k) % students.length];
        commits = studentActions[seq % studentActions.length](actor, action) ?? studentActions[0](actor, action);
        action.what = `action ${seq} (kind ${seq % studentActions.length}) by ${actor.name}`;
      }
      outstanding++;
      actor.busy = true;
      action.commits = commits.length;
      for (const writes of commits) {
        const answer = await commit(actor, writes);
        const acked = performance.now() - action.t0;
        ackTimes[action.acks.length]?.push(acked);
        action.acks.push(acked);
        check(answer, writes);
        if (!answer.error && writes === commits[0]) commits.stored?.();
      }
      actor.busy = false;
    };

    // The steady load: RATE actions a second for SECONDS, then the last ones settle.
    // The client's own delay in running what is due: when it is large, the figures measure this process.
    const loopDelay = monitorEventLoopDelay({ resolution: 5 });
    loopDelay.enable();
    const cpu0 = cpuSeconds(server.pid);
    const t0 = performance.now();
    const total = Math.round(SECONDS * RATE);
    const running = [];
    for (let n = 0; n < total; n++) {
      const due = t0 + (n * 1000) / RATE;
      const wait = due - performance.now();
      if (wait > 1) await new Promise((r) => setTimeout(r, wait));
      running.push(act());
    }
    await Promise.all(running);
    const settleEnd = performance.now() + SETTLE_MS;
    while (outstanding > 0 && performance.now() < settleEnd) await new Promise((r) => setTimeout(r, 20));
    const elapsed = (performance.now() - t0) / 1000;
    const cpu = cpuSeconds(server.pid) - cpu0;
    loopDelay.disable();
    const spread = (list) => {
      const sorted = [...list].sort((a, b) => a - b);
      return `p50 ${percentile(sorted, 0.5)?.toFixed(1)} ms, p99 ${percentile(sorted, 0.99)?.toFixed(1)} ms`;
    };
    const ms = (ns) => (ns / 1e6).toFixed(1);
    progress(`first commit answered: ${spread(ackTimes[0])}; second: ${spread(ackTimes[1])}`);
    progress(`last listener after the last answer: ${spread(afterLastAck)}`);
    progress(`client event-loop delay: p50 ${ms(loopDelay.percentile(50))} ms, p99 ${ms(loopDelay.percentile(99))} ms, max ${ms(loopDelay.max)} ms`);
    if (failures) throw new Error(`${failures} commits failed, the first: ${firstFailure}`);
    if (outstanding) {
      const waiting = [...expected].flatMap(([key, list]) => list.map((e) => `${e.action.what} at listener ${key}`));
      throw new Error(`${outstanding} of ${total} actions never reached all their listeners: ${waiting.slice(0, 5).join("; ")}`);
    }
    latencies.sort((a, b) => a - b);
    console.log(`bench backend.studio.action_to_listener_p50_ms ${percentile(latencies, 0.5).toFixed(1)} ms`);
    console.log(`bench backend.studio.action_to_listener_p99_ms ${percentile(latencies, 0.99).toFixed(1)} ms`);
    console.log(`bench backend.studio.cpu_s_per_1k_actions ${((cpu / total) * 1000).toFixed(2)} s`);
    console.log(`bench backend.studio.actions_per_s ${(total / elapsed).toFixed(1)} ops/s`);
    for (const u of users) u.ws.close();
  } finally {
    if (server) await server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
