// Booking benchmarks on loopback with the access rules on; prints `bench <name> <value> <unit>` lines.
//   backend.booking.claims_per_s       distinct free slots requested per second by 50 concurrent students, each
//                                      request a transaction (read the slot, then claim it and spend one credit
//                                      in one commit guarded by the slot's version)
//   backend.booking.contended_p99_ms   the 99th-percentile time for one student's request to settle (claimed or
//                                      found taken) while 50 students request the same slot at once
// Usage: node booking_bench.mjs <uvo-backend binary>
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { postJson as post, startBackend } from "./bench_backend.mjs";

const binary = process.argv[2];
const STUDENTS = 50;
const CLAIMS_PER_STUDENT = Number(process.env.UVO_BENCH_CLAIMS_PER_STUDENT ?? 20);
const CONTENDED_ROUNDS = Number(process.env.UVO_BENCH_CONTENDED_ROUNDS ?? 20);

// 51 accounts are made from one address: above the default sign-up limit per address.
function start(dir, args) {
  return startBackend(binary, dir, { args, env: { UVO_SIGNUP_LIMIT: "1000" } });
}

const ts = (d) => ({ $timestamp: { seconds: Math.floor(d.getTime() / 1000), nanos: 0 } });
const hhmm = (m) => `${String(Math.floor(m / 60) % 24).padStart(2, "0")}:${String(m % 60).padStart(2, "0")}`;

/** One student's request of one slot, as the web UI's transaction makes it. True when this student got it. */
async function request(origin, student, teacherUid, slotId) {
  const slotPath = `teacherAvailability/${teacherUid}/slots/${slotId}`;
  for (let attempt = 0; attempt < 5; attempt++) {
    const { document } = await post(origin, "/v1/db/get", { path: slotPath }, student.token);
    const f = document?.fields;
    if (!f || f.isBooked !== false || f.bookingStatus !== "available") return false;
    const answer = await post(
      origin,
      "/v1/db/commit",
      {
        writes: [
          {
            op: "update",
            path: slotPath,
            fields: { isBooked: true, bookingStatus: "pending_teacher_approval", bookedByStudentUid: student.uid, studentBookingNotes: "" },
            transforms: [{ field: "updatedAt", kind: "serverTimestamp" }],
            precondition: { updateTime: document.updateTime },
          },
          {
            op: "update",
            path: `users/${student.uid}`,
            fields: {},
            transforms: [
              { field: "lessonsRemaining", kind: "increment", value: -1 },
              { field: "lessonCreditHistory", kind: "arrayUnion", value: [{ id: `${Date.now()}-0-${slotId}`, date: ts(new Date()), description: "Lesson requested", amountChange: -1, actorName: student.uid }] },
            ],
          },
        ],
      },
      student.token,
      ["aborted"],
    );
    if (!answer.error) return true;
  }
  throw new Error("a request did not settle in 5 attempts");
}

async function main() {
  const dir = mkdtempSync(path.join(tmpdir(), "uvo-booking-bench-"));
  try {
    // Accounts and documents are made with the rules off (links are the server's to write), then served with them on.
    let s = await start(dir, ["--insecure-allow-all"]);
    const signUp = async (i) => {
      const r = await post(s.origin, "/v1/auth/signUp", { email: `b${i}-${Date.now()}@example.com`, password: "bench-password" });
      return { uid: r.user.uid, token: r.idToken };
    };
    const teacher = await signUp("t");
    const students = [];
    for (let i = 0; i < STUDENTS; i++) students.push(await signUp(i));
    const day = new Date();
    day.setHours(0, 0, 0, 0);
    day.setDate(day.getDate() + 7);
    const writes = [{ op: "set", path: `users/${teacher.uid}`, data: { role: "teacher", displayName: "Teacher" } }];
    for (const st of students) {
      writes.push({ op: "set", path: `users/${st.uid}`, data: { role: "student", displayName: st.uid, lessonsRemaining: 0, lessonCreditHistory: [] } });
      writes.push({ op: "set", path: `studentTeacherLinks/${st.uid}`, data: { studentUid: st.uid, teacherUid: teacher.uid, studentName: st.uid } });
    }
    await post(s.origin, "/v1/db/commit", { writes });
    const slotIds = [];
    const total = STUDENTS * CLAIMS_PER_STUDENT + CONTENDED_ROUNDS;
    for (let start = 0; start < total; start += 400) {
      const batch = [];
      for (let i = start; i < Math.min(total, start + 400); i++) {
        const id = `slot-${i}`;
        slotIds.push(id);
        const d = new Date(day);
        d.setDate(d.getDate() + Math.floor(i / 48));
        batch.push({
          op: "set",
          path: `teacherAvailability/${teacher.uid}/slots/${id}`,
          data: { teacherUid: teacher.uid, date: ts(d), startTime: hhmm((i % 48) * 30), endTime: hhmm((i % 48) * 30 + 30), isBooked: false, bookingStatus: "available", bookedByStudentUid: null },
        });
      }
      await post(s.origin, "/v1/db/commit", { writes: batch });
    }
    await s.stop();
    s = await start(dir, []);

    // 1. Distinct slots: each student requests its own share, all students at once.
    const t0 = performance.now();
    const got = await Promise.all(
      students.map(async (st, k) => {
        let n = 0;
        for (let j = 0; j < CLAIMS_PER_STUDENT; j++) if (await request(s.origin, st, teacher.uid, slotIds[k * CLAIMS_PER_STUDENT + j])) n++;
        return n;
      }),
    );
    const seconds = (performance.now() - t0) / 1000;
    const claimed = got.reduce((a, b) => a + b, 0);
    if (claimed !== STUDENTS * CLAIMS_PER_STUDENT) throw new Error(`only ${claimed} distinct slots were claimed`);
    console.log(`bench backend.booking.claims_per_s ${(claimed / seconds).toFixed(1)} ops/s`);

    // 2. One slot, every student at once; each round exactly one wins.
    const times = [];
    for (let r = 0; r < CONTENDED_ROUNDS; r++) {
      const slotId = slotIds[STUDENTS * CLAIMS_PER_STUDENT + r];
      const wins = await Promise.all(
        students.map(async (st) => {
          const a = performance.now();
          const won = await request(s.origin, st, teacher.uid, slotId);
          times.push(performance.now() - a);
          return won;
        }),
      );
      if (wins.filter(Boolean).length !== 1) throw new Error(`round ${r}: ${wins.filter(Boolean).length} students got the same slot`);
    }
    times.sort((a, b) => a - b);
    const p99 = times[Math.min(times.length - 1, Math.ceil(times.length * 0.99) - 1)];
    console.log(`bench backend.booking.contended_p99_ms ${p99.toFixed(1)} ms`);
    await s.stop();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
