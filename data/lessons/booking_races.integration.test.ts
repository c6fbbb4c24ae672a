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
    teacherUid,
    date: firestore.Timestamp.fromDate(nextWeek()),
    startTime,
    endTime: "23:00",
    isBooked: false,
    bookingStatus: "available",
    bookedByStudentUid: null,
  });
  return ref;
}

async function seedStudent(ui: Ui, uid: string, credits: number) {
  await ui.firestore.setDoc(ui.firestore.doc(ui.db, "users", uid), {
    role: "student",
    displayName: uid,
    lessonsRemaining: credits,
    lessonCreditHistory: [],
  });
}

const credits = async (ui: Ui, uid: string) => {
  const d = (await ui.firestore.getDoc(ui.firestore.doc(ui.db, "users", uid))).data() as {
    lessonsRemaining: number;
    lessonCreditHistory: unknown[];
  };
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
          teacherUid,
          teacherName: "Ms Lee",
          student: { uid: s, name: s },
          studentLedgerName: s,
          note: "",
          creditsApply: true,
        }),
      ),
    );
    const winners = results.flatMap((r, i) => (r.claimed.length ? [students[i]] : []));
    expect(winners).toHaveLength(1);
    expect(results.filter((r) => r.taken.length === 1)).toHaveLength(19);
    const stored = (await ui.firestore.getDoc(slot)).data();
    expect(stored).toMatchObject({
      bookingStatus: "pending_teacher_approval",
      isBooked: true,
      bookedByStudentUid: winners[0],
    });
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
        teacherUid,
        teacherName: "Ms Lee",
        student: { uid: student, name: student },
        studentLedgerName: student,
        note: "",
        creditsApply: true,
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
    const live = (
      await ui.firestore.getDocs(
        ui.firestore.query(
          ui.firestore.collection(ui.db, "teacherAvailability", teacherUid, "slots"),
          ui.firestore.where("bookedByStudentUid", "==", student),
        ),
      )
    ).docs.length;
    const after = await credits(ui, student);
    expect(after.lessonsRemaining).toBe(10 - live);
    expect(after.lessonCreditHistory).toHaveLength(live);
    expect(live).toBe(outcomes.filter((o) => o.startsWith("requested")).length);
  });
  const STATUSES = [
    "available",
    "pending_teacher_approval",
    "confirmed",
    "pending_student_cancellation",
    "cancelled_by_student",
    "cancelled_by_teacher",
    "request_declined",
  ];

  async function seedAt(ui: Ui, status: string) {
    const n = `${Date.now()}-${seq++}`;
    const teacherUid = `teacher-${n}`;
    const studentUid = `student-${n}`;
    const booked = !["available", "cancelled_by_student", "cancelled_by_teacher"].includes(status);
    const ref = ui.firestore.doc(ui.db, "teacherAvailability", teacherUid, "slots", `slot-${n}`);
    await ui.firestore.setDoc(ref, {
      teacherUid,
      date: ui.firestore.Timestamp.fromDate(nextWeek()),
      startTime: "10:00",
      endTime: "11:00",
      isBooked: booked,
      bookingStatus: status,
      bookedByStudentUid: status === "available" || status === "cancelled_by_student" ? null : studentUid,
      studentBookingNotes: booked ? "note" : null,
      cancellationRequestByStudentNote: status === "pending_student_cancellation" ? "sick" : null,
      studentRequestedCancellationAt: null,
    });
    await seedStudent(ui, studentUid, 0);
    return { key: { teacherUid, slotId: ref.id }, ref, studentUid };
  }

  // Each operation on a slot in each status: it moves the slot only from the statuses it may leave, and a
  // refused one leaves the slot and the credits exactly as they were.
  const OPERATIONS: [
    string,
    string[],
    string,
    (ui: Ui, key: { teacherUid: string; slotId: string }, studentUid: string) => Promise<boolean>,
  ][] = [
    [
      "bookForStudent",
      ["available"],
      "confirmed",
      async (ui, key, studentUid) =>
        (
          await ui.ops.bookForStudent(key, {
            teacher: { uid: key.teacherUid, name: "Ms Lee" },
            studentUid,
            studentName: "Sam",
            note: "",
            creditsApply: true,
          })
        ).ok,
    ],
    [
      "cancelByTeacher",
      ["confirmed"],
      "cancelled_by_teacher",
      async (ui, key) => (await ui.ops.cancelBookingByTeacher(key, "ill")).ok,
    ],
    [
      "confirmCancellation",
      ["pending_student_cancellation"],
      "cancelled_by_student",
      async (ui, key) => (await ui.ops.confirmCancellation(key)).ok,
    ],
    [
      "rejectCancellation",
      ["pending_student_cancellation"],
      "confirmed",
      async (ui, key) => (await ui.ops.rejectCancellation(key)).ok,
    ],
    [
      "request",
      ["available"],
      "pending_teacher_approval",
      async (ui, key, studentUid) =>
        (
          await ui.ops.claimSlotsForRequest([{ week: 0, day: nextWeek(), slotId: key.slotId, startTime: "10:00" }], {
            teacherUid: key.teacherUid,
            teacherName: "Ms Lee",
            student: { uid: studentUid, name: "Sam" },
            studentLedgerName: "Sam",
            note: "",
            creditsApply: true,
          })
        ).claimed.length === 1,
    ],
  ];
  const cases = OPERATIONS.flatMap(([name, from, to, run]) =>
    STATUSES.map((status) => [name, status, from.includes(status) ? to : null, run] as const),
  );

  it.each(cases)("%s on a %s slot", async (_name, status, to, run) => {
    const ui = await loadUi(server.origin);
    const s = await seedAt(ui, status);
    const before = (await ui.firestore.getDoc(s.ref)).data();
    const ok = await run(ui, s.key, s.studentUid);
    const after = (await ui.firestore.getDoc(s.ref)).data() as Record<string, unknown>;
    const balance = (await credits(ui, s.studentUid)).lessonsRemaining;
    expect(ok).toBe(to !== null);
    if (to === null) {
      expect(after).toEqual(before);
      expect(balance).toBe(0);
      return;
    }
    expect(after.bookingStatus).toBe(to);
    const fields: Record<string, Record<string, unknown>> = {
      confirmed: { isBooked: true },
      cancelled_by_teacher: {
        isBooked: false,
        cancellationByTeacherNote: "ill",
        studentBookingNotes: null,
        bookedByStudentUid: s.studentUid,
      },
      cancelled_by_student: {
        isBooked: false,
        bookedByStudentUid: null,
        studentBookingNotes: null,
        cancellationRequestByStudentNote: null,
        studentRequestedCancellationAt: null,
      },
      pending_teacher_approval: { isBooked: true, bookedByStudentUid: s.studentUid, studentBookingNotes: "" },
    };
    expect(after).toMatchObject(fields[to]);
    // Only a request or a booking for the student takes a credit; answers to cancellations refund nothing.
    expect(balance).toBe(status === "available" ? -1 : 0);
  });

  it("a bulk cancellation takes exactly the student's future bookings and refunds lessons and requests only", async () => {
    const ui = await loadUi(server.origin);
    const n = `${Date.now()}-${seq++}`;
    const teacherUid = `teacher-${n}`;
    const studentUid = `student-${n}`;
    await seedStudent(ui, studentUid, 0);
    const slots = ui.firestore.collection(ui.db, "teacherAvailability", teacherUid, "slots");
    const today = new Date();
    today.setHours(0, 0, 0, 0);
    const yesterday = new Date(today.getTime() - 86_400_000);
    const put = (id: string, status: string, day: Date, who: string | null = studentUid) =>
      ui.firestore.setDoc(ui.firestore.doc(slots, id), {
        teacherUid,
        date: ui.firestore.Timestamp.fromDate(day),
        startTime: "00:00",
        endTime: "00:30",
        isBooked: true,
        bookingStatus: status,
        bookedByStudentUid: who,
        studentBookingNotes: "n",
        cancellationRequestByStudentNote: null,
        studentRequestedCancellationAt: null,
      });
    await put("confirmedToday", "confirmed", today); // today, already started: still cancelled
    await put("requested", "pending_teacher_approval", nextWeek());
    await put("cancelAsked", "pending_student_cancellation", nextWeek());
    await put("declined", "request_declined", nextWeek());
    await put("past", "confirmed", yesterday);
    await put("someoneElse", "confirmed", nextWeek(), "other-student");
    const r = await ui.ops.bulkCancelFutureBookings(teacherUid, {
      teacher: { uid: teacherUid, name: "Ms Lee" },
      studentUid,
      studentName: "Sam",
      today,
    });
    expect(r).toEqual({ cancelled: 3, refunded: 2 });
    const status = async (id: string) =>
      ((await ui.firestore.getDoc(ui.firestore.doc(slots, id))).data() as { bookingStatus: string }).bookingStatus;
    expect(
      await Promise.all(["confirmedToday", "requested", "cancelAsked", "declined", "past", "someoneElse"].map(status)),
    ).toEqual([
      "cancelled_by_teacher",
      "cancelled_by_teacher",
      "cancelled_by_teacher",
      "request_declined",
      "confirmed",
      "confirmed",
    ]);
    const after = await credits(ui, studentUid);
    expect(after.lessonsRemaining).toBe(2);
    expect(after.lessonCreditHistory).toHaveLength(2);
    expect(
      await ui.ops.bulkCancelFutureBookings(teacherUid, {
        teacher: { uid: teacherUid, name: "Ms Lee" },
        studentUid,
        studentName: "Sam",
        today,
      }),
    ).toEqual({ cancelled: 0, refunded: 0 });
  });
});
