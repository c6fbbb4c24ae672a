// The slot operations against the real uvo-backend on loopback: each re-reads the slot in a transaction, so
// racing or stale actions change nothing twice.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { backendMissing, startServer, type RunningServer } from "@/backend/sdk/internal/test_server";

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
  return { firestore, db, ops };
}

type Ui = Awaited<ReturnType<typeof loadUi>>;
let seq = 0;

/** A teacher's slot booked by a student, and the student's profile (unless `profile` is null). */
async function seed(ui: Ui, status: string, profile: Record<string, unknown> | null, startTime = "10:00") {
  const { firestore, db } = ui;
  const n = `${Date.now()}-${seq++}`;
  const teacherUid = `teacher-${n}`;
  const studentUid = `student-${n}`;
  const day = new Date();
  day.setHours(0, 0, 0, 0);
  day.setDate(day.getDate() + 7);
  const slotRef = firestore.doc(db, "teacherAvailability", teacherUid, "slots", `slot-${n}`);
  await firestore.setDoc(slotRef, {
    teacherUid,
    date: firestore.Timestamp.fromDate(day),
    startTime,
    endTime: "11:00",
    isBooked: true,
    bookingStatus: status,
    bookedByStudentUid: studentUid,
    studentBookingNotes: "",
    cancellationRequestByStudentNote: null,
    studentRequestedCancellationAt: null,
  });
  const profileRef = firestore.doc(db, "users", studentUid);
  if (profile)
    await firestore.setDoc(profileRef, {
      role: "student",
      displayName: "Sam",
      lessonsRemaining: 2,
      lessonCreditHistory: [],
      ...profile,
    });
  const key = { teacherUid, slotId: slotRef.id };
  const teacher = { uid: teacherUid, name: "Ms Lee" };
  const read = async () => ({
    slot: (await firestore.getDoc(slotRef)).data() as Record<string, unknown>,
    profile: (await firestore.getDoc(profileRef)).data() as Record<string, unknown> | undefined,
  });
  return { key, teacher, studentUid, read };
}

describe.skipIf(backendMissing)("slot operations against the real server", () => {
  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.stop();
    server?.cleanup();
    vi.unstubAllEnvs();
  });

  it("two declines of one request racing refund exactly one credit", async () => {
    const ui = await loadUi(server.origin);
    const s = await seed(ui, "pending_teacher_approval", {});
    const decline = () => ui.ops.declineBookingRequest(s.key, { teacher: s.teacher, studentName: "Sam", reason: "" });
    const results = await Promise.all([decline(), decline(), decline()]);
    expect(results.filter((r) => r.ok)).toHaveLength(1);
    expect(results.filter((r) => !r.ok)).toEqual([
      { ok: false, reason: "wrong_status", status: "request_declined" },
      { ok: false, reason: "wrong_status", status: "request_declined" },
    ]);
    const { slot, profile } = await s.read();
    expect(slot).toMatchObject({
      bookingStatus: "request_declined",
      cancellationByTeacherNote: "Declined by teacher.",
      isBooked: true,
    });
    expect(profile?.lessonsRemaining).toBe(3);
    expect(profile?.lessonCreditHistory).toEqual([
      expect.objectContaining({ amountChange: 1, description: "Credit refund: request declined", actorName: "Ms Lee" }),
    ]);
  });

  it.each([
    { name: "packages on", profile: {}, refunded: true, credits: 3 },
    { name: "packages flag absent", profile: { preferences: { featureFlags: {} } }, refunded: true, credits: 3 },
    {
      name: "packages off",
      profile: { preferences: { featureFlags: { packagesEnabled: false } } },
      refunded: false,
      credits: 2,
    },
    { name: "profile missing", profile: null, refunded: false, credits: undefined },
  ])("a decline with $name refunds: $refunded", async ({ profile, refunded, credits }) => {
    const ui = await loadUi(server.origin);
    const s = await seed(ui, "pending_teacher_approval", profile);
    const result = await ui.ops.declineBookingRequest(s.key, {
      teacher: s.teacher,
      studentName: "Sam",
      reason: "Away that week",
    });
    expect(result).toMatchObject({ ok: true, creditRefunded: refunded });
    const after = await s.read();
    expect(after.slot).toMatchObject({
      bookingStatus: "request_declined",
      cancellationByTeacherNote: "Away that week",
    });
    expect(after.profile?.lessonsRemaining).toBe(credits);
  });

  it.each(["cancelled_by_teacher", "confirmed", "request_declined", "available"])(
    "approving a slot that is now %s changes nothing",
    async (status) => {
      const ui = await loadUi(server.origin);
      const s = await seed(ui, status, {});
      const before = await s.read();
      expect(await ui.ops.approveBookingRequest(s.key, { teacher: s.teacher, studentName: "Sam" })).toEqual({
        ok: false,
        reason: "wrong_status",
        status,
      });
      expect(await s.read()).toEqual(before);
    },
  );

  it("approve after the teacher cancelled everything does not revive the lesson", async () => {
    const ui = await loadUi(server.origin);
    const s = await seed(ui, "pending_teacher_approval", {});
    const slotRef = ui.firestore.doc(ui.db, "teacherAvailability", s.key.teacherUid, "slots", s.key.slotId);
    await ui.firestore.updateDoc(slotRef, {
      bookingStatus: "cancelled_by_teacher",
      isBooked: false,
      bookedByStudentUid: null,
    });
    const result = await ui.ops.approveBookingRequest(s.key, { teacher: s.teacher, studentName: "Sam" });
    expect(result).toEqual({ ok: false, reason: "wrong_status", status: "cancelled_by_teacher" });
    expect((await s.read()).slot).toMatchObject({ bookingStatus: "cancelled_by_teacher", isBooked: false });
  });

  it("approve moves a pending request to confirmed", async () => {
    const ui = await loadUi(server.origin);
    const s = await seed(ui, "pending_teacher_approval", {});
    expect(await ui.ops.approveBookingRequest(s.key, { teacher: s.teacher, studentName: "Sam" })).toMatchObject({
      ok: true,
    });
    expect((await s.read()).slot).toMatchObject({ bookingStatus: "confirmed" });
  });

  it("a missing slot is reported as such", async () => {
    const ui = await loadUi(server.origin);
    const result = await ui.ops.approveBookingRequest(
      { teacherUid: "nobody", slotId: "none" },
      { teacher: { uid: "nobody", name: "" }, studentName: "" },
    );
    expect(result).toEqual({ ok: false, reason: "missing" });
  });

  it.each([
    { name: "own confirmed future lesson", status: "confirmed", own: true, start: "10:00", expected: { ok: true } },
    {
      name: "someone else's lesson",
      status: "confirmed",
      own: false,
      start: "10:00",
      expected: { ok: false, reason: "not_own_booking" },
    },
    {
      name: "a pending request",
      status: "pending_teacher_approval",
      own: true,
      start: "10:00",
      expected: { ok: false, reason: "wrong_status" },
    },
    {
      name: "an already pending cancellation",
      status: "pending_student_cancellation",
      own: true,
      start: "10:00",
      expected: { ok: false, reason: "wrong_status" },
    },
  ])("cancellation request for $name", async ({ status, own, start, expected }) => {
    const ui = await loadUi(server.origin);
    const s = await seed(ui, status, {}, start);
    const before = await s.read();
    const result = await ui.ops.requestCancellation(s.key, {
      studentUid: own ? s.studentUid : "someone-else",
      reason: "Ill",
    });
    expect(result).toMatchObject(expected);
    const after = await s.read();
    if (expected.ok) {
      expect(after.slot).toMatchObject({
        bookingStatus: "pending_student_cancellation",
        cancellationRequestByStudentNote: "Ill",
      });
      expect(after.slot.studentRequestedCancellationAt).toBeInstanceOf(ui.firestore.Timestamp);
    } else {
      expect(after).toEqual(before);
    }
  });

  it("a lesson that has started can no longer be cancelled by the student", async () => {
    const ui = await loadUi(server.origin);
    const s = await seed(ui, "confirmed", {});
    const later = new Date();
    later.setDate(later.getDate() + 8);
    const result = await ui.ops.requestCancellation(s.key, { studentUid: s.studentUid, reason: "", now: later });
    expect(result).toEqual({ ok: false, reason: "already_started", status: "confirmed" });
  });
});
