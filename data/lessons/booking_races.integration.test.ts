// Races on the real uvo-backend: however students and the teacher interleave, a slot is requested at most once
// and every credit taken belongs to a live request.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { backendMissing, startServer, type RunningServer } from "@/backend/sdk/internal/test_server";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 60_000 });
let server: RunningServer;

async function loadUi(origin: string) {
  vi.resetModules();
  vi.stubEnv("NEXT_PUBLIC_FIREBASE_API_KEY", "test-key");
  vi.stubEnv("NEXT_PUBLIC_FIREBASE_AUTH_DOMAIN", "127.0.0.1");
  vi.stubEnv("NEXT_PUBLIC_FIREBASE_PROJECT_ID", "uvo-studio-local");
  vi.stubEnv("NEXT_PUBLIC_BACKEND_ORIGIN", origin);
  const firestore = await import("@/backend/sdk/firestore");
  firestore.setWebSocketImplementation(WebSocket as never);
  const { db } = await import("@/data/backend/db");
  const ops = await import("./slot_transitions");
  const availability = await import("./availability_writes");
  return { firestore, db, ops, availability };
}

type Ui = Awaited<ReturnType<typeof loadUi>>;
let seq = 0;

function nextWeek(): Date {
  const day = new Date();
  day.setHours(0, 0, 0, 0);
  day.setDate(day.getDate() + 7);
  return day;
}

async function seedSlot(ui: Ui, teacherUid: string, startTime: string) {
  const { firestore, db } = ui;
  const ref = firestore.doc(firestore.collection(db, "teacherAvailability", teacherUid, "slots"));
  await firestore.setDoc(ref, {
    teacherUid, date: firestore.Timestamp.fromDate(nextWeek()), startTime, endTime: "23:00", isBooked: false, bookingStatus: "available",
    bookedByStudentUid: null,
  });
  return ref;
}

async function seedStudent(ui: Ui, uid: string, credits: number) {
  await ui.firestore.setDoc(ui.firestore.doc(ui.db, "users", uid), { role: "student", displayName: uid, lessonsRemaining: credits, lessonCreditHistory: [] });
}

const credits = async (ui: Ui, uid: string) => {
  const d = (await ui.firestore.getDoc(ui.firestore.doc(ui.db, "users", uid))).data() as { lessonsRemaining: number; lessonCreditHistory: unknown[] };
  return d;
};

describe.skipIf(backendMissing)("booking races against the real server", () => {
  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.stop();
    server?.cleanup();
    vi.unstubAllEnvs();
  });

  it("20 students requesting one slot at once: one request, one credit", async () => {
    const ui = await loadUi(server.origin);
    const n = `${Date.now()}-${seq++}`;
    const teacherUid = `teacher-${n}`;
    const slot = await seedSlot(ui, teacherUid, "17:00");
    const students = Array.from({ length: 20 }, (_, i) => `student-${n}-${i}`);
    for (const s of students) await seedStudent(ui, s, 1);
    const results = await Promise.all(
      students.map((s) =>
        ui.ops.claimSlotsForRequest([{ week: 0, day: nextWeek(), slotId: slot.id, startTime: "17:00" }], {
          teacherUid, teacherName: "Ms Lee", student: { uid: s, name: s }, studentLedgerName: s, note: "", creditsApply: true,
        }),
      ),
    );
    const winners = results.flatMap((r, i) => (r.claimed.length ? [students[i]] : []));
    expect(winners).toHaveLength(1);
    expect(results.filter((r) => r.taken.length === 1)).toHaveLength(19);
    const stored = (await ui.firestore.getDoc(slot)).data();
    expect(stored).toMatchObject({ bookingStatus: "pending_teacher_approval", isBooked: true, bookedByStudentUid: winners[0] });
    const balances = await Promise.all(students.map((s) => credits(ui, s)));
    expect(balances.map((b) => b.lessonsRemaining).sort()).toEqual([0, ...Array(19).fill(1)]);
    expect(balances.map((b) => b.lessonCreditHistory.length).reduce((a, b) => a + b, 0)).toBe(1);
  });

  it("a delete racing a request: one of them wins and credits equal live requests", async () => {
    const ui = await loadUi(server.origin);
    const n = `${Date.now()}-${seq++}`;
    const teacherUid = `teacher-${n}`;
    const student = `student-${n}`;
    await seedStudent(ui, student, 10);
    const outcomes: string[] = [];
    for (let round = 0; round < 10; round++) {
      const startTime = `1${round}:00`;
      const slot = await seedSlot(ui, teacherUid, startTime);
      const request = ui.ops.claimSlotsForRequest([{ week: 0, day: nextWeek(), slotId: slot.id, startTime }], {
        teacherUid, teacherName: "Ms Lee", student: { uid: student, name: student }, studentLedgerName: student, note: "", creditsApply: true,
      });
      const removal = ui.availability.deleteFreeSlot(teacherUid, slot.id).then(
        () => "deleted",
        (e: unknown) => (e instanceof ui.availability.SlotNotFreeError ? "refused" : Promise.reject(e)),
      );
      const [claim, deleted] = await Promise.all([request, removal]);
      const exists = (await ui.firestore.getDoc(slot)).exists();
      outcomes.push(`${claim.claimed.length ? "requested" : "taken"}/${deleted}/${exists ? "kept" : "gone"}`);
    }
    // Exactly one side wins each round, and the slot's fate matches it.
    for (const o of outcomes) expect(["requested/refused/kept", "taken/deleted/gone"]).toContain(o);
    const live = (await ui.firestore.getDocs(ui.firestore.query(
      ui.firestore.collection(ui.db, "teacherAvailability", teacherUid, "slots"),
      ui.firestore.where("bookedByStudentUid", "==", student),
    ))).docs.length;
    const after = await credits(ui, student);
    expect(after.lessonsRemaining).toBe(10 - live);
    expect(after.lessonCreditHistory).toHaveLength(live);
    expect(live).toBe(outcomes.filter((o) => o.startsWith("requested")).length);
  });
});
