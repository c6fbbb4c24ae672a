// Accounts and rules benchmarks on loopback; prints `bench <name> <value> <unit>` lines.
//   backend.signin.p50_ms        password sign-in (dominated by the Argon2id hash at libsodium's interactive cost)
//   backend.rules.overhead_ratio the same reads with the access rules on against the rules off
// Usage: node auth_bench.mjs <uvo-backend binary>
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { postJson as post, startBackend } from "./bench_backend.mjs";

const binary = process.argv[2];
const SIGNINS = Number(process.env.UVO_BENCH_SIGNINS ?? 25);
const READS = Number(process.env.UVO_BENCH_RULES_READS ?? 3000);
const CONCURRENCY = 8;
const ROUNDS = Number(process.env.UVO_BENCH_RULES_ROUNDS ?? 3);

function start(dir, args) {
  return startBackend(binary, dir, { args });
}

async function signInBench(dir) {
  const s = await start(dir, []);
  try {
    await post(s.origin, "/v1/auth/signUp", { email: "bench@example.com", password: "bench-password" });
    const times = [];
    for (let i = 0; i < SIGNINS; i++) {
      const t0 = performance.now();
      await post(s.origin, "/v1/auth/signInWithPassword", { email: "bench@example.com", password: "bench-password" });
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    console.log(`bench backend.signin.p50_ms ${times[Math.floor(times.length / 2)].toFixed(1)} ms`);
  } finally {
    await s.stop();
  }
}

// The read workload: a student reads the own profile and songs; the linked teacher reads them too.
async function readRound(origin, who) {
  let next = 0;
  const worker = async () => {
    while (next < READS) {
      const i = next++;
      const person = who[i % who.length];
      const body = i % 2 === 0 ? { path: `users/${person.student}` } : { query: { collection: `users/${person.student}/songs`, limit: 20 } };
      await post(origin, i % 2 === 0 ? "/v1/db/get" : "/v1/db/query", body, person.token);
    }
  };
  const t0 = performance.now();
  await Promise.all(Array.from({ length: CONCURRENCY }, worker));
  return performance.now() - t0;
}

async function rulesBench(dir) {
  // Seed with the rules off: a teacher, a linked student, 20 songs.
  let s = await start(dir, ["--insecure-allow-all"]);
  const student = await post(s.origin, "/v1/auth/signUp", { email: "s@example.com", password: "bench-password" });
  const teacher = await post(s.origin, "/v1/auth/signUp", { email: "t@example.com", password: "bench-password" });
  const su = student.user.uid;
  const tu = teacher.user.uid;
  const writes = [
    { op: "set", path: `users/${su}`, data: { role: "student" } },
    { op: "set", path: `users/${tu}`, data: { role: "teacher" } },
    { op: "set", path: `studentTeacherLinks/${su}`, data: { studentUid: su, teacherUid: tu } },
  ];
  for (let i = 0; i < 20; i++) writes.push({ op: "set", path: `users/${su}/songs/s${i}`, data: { title: `Song ${i}`, score: i } });
  await post(s.origin, "/v1/db/commit", { writes });
  await s.stop();

  const measure = async (args) => {
    const srv = await start(dir, args);
    try {
      const st = await post(srv.origin, "/v1/auth/signInWithPassword", { email: "s@example.com", password: "bench-password" });
      const tt = await post(srv.origin, "/v1/auth/signInWithPassword", { email: "t@example.com", password: "bench-password" });
      const who = [{ student: su, token: st.idToken }, { student: su, token: tt.idToken }];
      await readRound(srv.origin, who); // warm-up
      return await readRound(srv.origin, who);
    } finally {
      await srv.stop();
    }
  };
  // Alternate the two settings so that a change in the machine's load affects both alike; compare medians.
  const off = [];
  const on = [];
  for (let round = 0; round < ROUNDS; round++) {
    off.push(await measure(["--insecure-allow-all"]));
    on.push(await measure([]));
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const ratio = median(on) / median(off);
  console.log(`bench backend.rules.reads_per_s ${(READS / (median(on) / 1000)).toFixed(0)} reads/s`);
  console.log(`bench backend.rules.overhead_ratio ${ratio.toFixed(3)} x`);
}

const work = mkdtempSync(path.join(tmpdir(), "uvo-auth-bench-"));
try {
  await signInBench(path.join(work, "signin"));
  await rulesBench(path.join(work, "rules"));
} finally {
  rmSync(work, { recursive: true, force: true });
}
