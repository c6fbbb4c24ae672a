// The shared handles against the real uvo-backend on loopback: `callable` and `logActivity` as screens use them.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { backendMissing, startServer, type RunningServer } from "@/backend/sdk/internal/test_server";

let server: RunningServer;

function stubSettings(origin: string) {
  vi.stubEnv("NEXT_PUBLIC_FIREBASE_API_KEY", "test-key");
  vi.stubEnv("NEXT_PUBLIC_FIREBASE_AUTH_DOMAIN", "127.0.0.1");
  vi.stubEnv("NEXT_PUBLIC_FIREBASE_PROJECT_ID", "uvo-studio-local");
  vi.stubEnv("NEXT_PUBLIC_BACKEND_ORIGIN", origin);
}

/** The UI's modules, loaded fresh against `origin` (handles are created once per module load). */
async function loadUi(origin: string) {
  vi.resetModules();
  stubSettings(origin);
  const firestore = await import("@/backend/sdk/firestore");
  firestore.setWebSocketImplementation(WebSocket as never);
  const token = await import("@/backend/sdk/internal/token");
  const handles = await import("./index");
  const { logActivity } = await import("@/data/activity/log_activity");
  return { firestore, token, handles, logActivity };
}

describe.skipIf(backendMissing)("backend handles against the real server", () => {
  beforeAll(async () => {
    server = await startServer();
  });
  afterAll(async () => {
    await server?.stop();
    server?.cleanup();
    vi.unstubAllEnvs();
  });

  it.each([
    {
      name: "an unknown function",
      fn: "noSuchFunction",
      code: "functions/not-found",
      message: 'There is no function named "noSuchFunction".',
    },
    {
      name: "a function that needs a signed-in caller",
      fn: "linkToTeacher",
      code: "functions/unauthenticated",
      message: "You must be signed in to do this.",
    },
  ])("callable passes the server's error on: $name", async ({ fn, code, message }) => {
    const { handles } = await loadUi(server.origin);
    const error = await handles
      .callable(fn)({ teacherId: "UVO-TCHR-ABC" })
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(error).toMatchObject({ code, message });
  });

  it("callable completes with the data of the result, signed in through the token hook", async () => {
    const { firestore, token, handles } = await loadUi(server.origin);
    const signUp = await fetch(`${server.origin}/v1/auth/signUp`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: `student-${Date.now()}@example.org`, password: "correct horse battery" }),
    });
    expect(signUp.ok).toBe(true);
    const session = (await signUp.json()) as { idToken: string; user: { uid: string } };
    const teacherUid = `teacher${Date.now()}`;
    // linkToTeacher links only to an entry whose owner's profile is a teacher's.
    await firestore.setDoc(firestore.doc(handles.db, "users", teacherUid), { displayName: "Ms Lee", role: "teacher" });
    await firestore.setDoc(firestore.doc(handles.db, "teachers", teacherUid), {
      name: "Ms Lee",
      email: "lee@example.org",
      teacherId: "UVO-TCHR-LEE1",
    });
    await firestore.setDoc(firestore.doc(handles.db, "users", session.user.uid), {
      displayName: "Sam",
      role: "student",
      email: "sam@example.org",
    });
    token.setTokenProvider(handles.app, async () => session.idToken);

    const result = await handles.callable<{ teacherId: string }, { teacherName: string }>("linkToTeacher")({
      teacherId: "UVO-TCHR-LEE1",
    });
    expect(result).toEqual({ teacherName: "Ms Lee" });
    const link = await firestore.getDoc(firestore.doc(handles.db, "studentTeacherLinks", session.user.uid));
    expect(link.data()).toMatchObject({ studentUid: session.user.uid, teacherUid });
    token.setTokenProvider(handles.app, null);
  });

  it("logActivity writes one entry with a server timestamp and only the given targets", async () => {
    const { firestore, handles, logActivity } = await loadUi(server.origin);
    const actor = `actor${Date.now()}`;
    await logActivity(
      actor,
      "",
      "STUDENT_ADDED_SONG",
      { songTitle: "Yesterday", artist: "The Beatles", status: "To Learn" },
      actor,
      "t1",
    );
    const found = await firestore.getDocs(
      firestore.query(firestore.collection(handles.db, "activityLog"), firestore.where("actorUid", "==", actor)),
    );
    expect(found.size).toBe(1);
    const entry = found.docs[0].data();
    expect(entry).toMatchObject({
      actorUid: actor,
      actorName: "Unknown User",
      actionType: "STUDENT_ADDED_SONG",
      details: { songTitle: "Yesterday", artist: "The Beatles", status: "To Learn" },
      targetStudentUid: actor,
      targetTeacherUid: "t1",
    });
    expect(entry).not.toHaveProperty("targetResourceId");
    expect(entry).not.toHaveProperty("targetFeedbackId");
    expect(entry.timestamp).toBeInstanceOf(firestore.Timestamp);
  });

  it("logActivity never fails the action: an unreachable server is logged and swallowed", async () => {
    const stopped = await startServer();
    await stopped.stop();
    stopped.cleanup();
    const { logActivity } = await loadUi(stopped.origin);
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(logActivity("a1", "Sam", "RESOURCE_UPDATED", { resourceTitle: "Tabs" })).resolves.toBeUndefined();
    expect(errors).toHaveBeenCalledWith("Error logging activity:", expect.anything());
    errors.mockRestore();
  });
});
