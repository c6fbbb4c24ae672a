// @vitest-environment jsdom
// The session layer against the real uvo-backend on loopback, access rules on: linking through the server
// function "linkToTeacher", the live linked state, both unlink paths and the account-deletion guards.
// Only the router is a stand-in (it records where the session layer sends the user).
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { act, render, waitFor } from "@testing-library/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { BACKEND_BINARY, backendMissing } from "@/backend/sdk/internal/test_server";

const BINARY = BACKEND_BINARY;
const missing = backendMissing;

const router = {
  push: vi.fn(),
  replace: vi.fn(),
  back: vi.fn(),
  forward: vi.fn(),
  refresh: vi.fn(),
  prefetch: vi.fn(),
};
vi.mock("next/navigation", () => ({ useRouter: () => router, usePathname: () => "/dashboard" }));

let server: ChildProcess;
let dataDir: string;
let origin: string;

async function startServer(): Promise<void> {
  dataDir = mkdtempSync(path.join(tmpdir(), "uvo-session-test-"));
  server = spawn(BINARY, ["--address", "127.0.0.1:0", "--data-dir", dataDir, "--log-level", "error"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  origin = await new Promise<string>((resolve, reject) => {
    let out = "";
    server.stdout!.on("data", (d) => {
      out += String(d);
      const m = /uvo-backend listening on (http:\/\/\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.once("exit", (code) => reject(new Error(`uvo-backend exited with ${code}`)));
  });
}

// Loaded after the page address and settings are in place (the backend handles read them when first imported).
type Modules = {
  AuthProvider: typeof import("./auth_provider").AuthProvider;
  useAuth: typeof import("./auth_context").useAuth;
  loadProfile: typeof import("@/data/accounts/profile_store").loadProfile;
  sdkApp: typeof import("@/backend/sdk/app");
  sdkAuth: typeof import("@/backend/sdk/auth");
  sdkDb: typeof import("@/backend/sdk/firestore");
  sdkFunctions: typeof import("@/backend/sdk/functions");
  toasts: typeof import("@/ui/frame/toast/store");
};
let m: Modules;

beforeAll(async () => {
  if (missing) return;
  await startServer();
  (globalThis as unknown as { jsdom: { reconfigure(o: { url: string }): void } }).jsdom.reconfigure({
    url: origin + "/dashboard/",
  });
  for (const [key, value] of Object.entries({
    NEXT_PUBLIC_FIREBASE_API_KEY: "session-test",
    NEXT_PUBLIC_FIREBASE_AUTH_DOMAIN: new URL(origin).host,
    NEXT_PUBLIC_FIREBASE_PROJECT_ID: "session-test",
  }))
    vi.stubEnv(key, value);
  m = {
    AuthProvider: (await import("./auth_provider")).AuthProvider,
    useAuth: (await import("./auth_context")).useAuth,
    loadProfile: (await import("@/data/accounts/profile_store")).loadProfile,
    sdkApp: await import("@/backend/sdk/app"),
    sdkAuth: await import("@/backend/sdk/auth"),
    sdkDb: await import("@/backend/sdk/firestore"),
    sdkFunctions: await import("@/backend/sdk/functions"),
    toasts: await import("@/ui/frame/toast/store"),
  };
  m.sdkDb.setWebSocketImplementation(WebSocket as never);
}, 60_000);

afterAll(async () => {
  if (missing) return;
  if (server.exitCode === null) {
    const exited = new Promise((resolve) => server.once("exit", resolve));
    server.kill("SIGTERM");
    await exited;
  }
  rmSync(dataDir, { recursive: true, force: true });
});

let counter = 0;
const unique = (label: string) => `${label}-${Date.now().toString(36)}-${++counter}@example.com`;
const PASSWORD = "session-pass-1";

/** An account made outside the page (its own SDK app), with the profile the session layer would create. */
async function outsideAccount(role: "student" | "teacher", displayName: string) {
  const app = m.sdkApp.initializeApp(
    { apiKey: "x", authDomain: new URL(origin).host, projectId: "x", backendOrigin: origin },
    `outside-${++counter}`,
  );
  const auth = m.sdkAuth.initializeAuth(app, { persistence: m.sdkAuth.inMemoryPersistence });
  const email = unique(role);
  const { user } = await m.sdkAuth.createUserWithEmailAndPassword(auth, email, PASSWORD);
  await m.sdkAuth.updateProfile(user, { displayName });
  const db = m.sdkDb.getFirestore(app);
  await m.loadProfile(db, user, { displayName, role });
  return { app, auth, db, user, email, uid: user.uid };
}

/** A teacher with a Teacher ID in the directory. */
async function outsideTeacher(name: string) {
  const teacher = await outsideAccount("teacher", name);
  const teacherId =
    "UVO-TCHR-" +
    teacher.uid
      .replace(/[^A-Za-z0-9]/g, "")
      .slice(0, 7)
      .toUpperCase();
  await m.sdkDb.setDoc(m.sdkDb.doc(teacher.db, `teachers/${teacher.uid}`), { teacherId }, { merge: true });
  return { ...teacher, teacherId };
}

/** Renders the session layer and hands back its current value. */
async function mountSession() {
  let current: ReturnType<Modules["useAuth"]> | null = null;
  function Probe() {
    current = m.useAuth();
    return null;
  }
  const view = render(
    <m.AuthProvider>
      <Probe />
    </m.AuthProvider>,
  );
  const session = () => current!;
  await waitFor(() => expect(session().loading).toBe(false));
  return { session, view };
}

async function signIn(session: () => ReturnType<Modules["useAuth"]>, email: string) {
  let ok = false;
  await act(async () => {
    ok = await session().signInWithEmailPassword(email, PASSWORD);
  });
  expect(ok).toBe(true);
  await waitFor(() => expect(session().userProfileData?.email).toBe(email));
}

function lastToast() {
  const [t] = m.toasts.getToastState().toasts;
  return t
    ? { title: t.title, description: t.description, variant: t.variant ?? "default", duration: t.duration }
    : null;
}

beforeEach(() => {
  if (missing) return;
  router.push.mockClear();
  m.toasts.resetToastsForTests();
});

// Account calls hash passwords on a shared two-core machine: a generous hang guard, not a time limit.
describe.skipIf(missing)("session layer against the server", { timeout: 60_000 }, () => {
  it("a student links by Teacher ID, is linked live, cannot delete the account, and unlinks", async () => {
    const teacher = await outsideTeacher("Tess Teacher");
    const student = await outsideAccount("student", "Stu Dent");
    const { session, view } = await mountSession();
    await signIn(session, student.email);
    expect(session().isLinked).toBe(false);

    // Refused before the server is asked, then refused by the server in its own words.
    const refusals = [
      {
        id: "   ",
        want: { title: "Invalid ID", description: "Please enter a valid Teacher ID.", variant: "destructive" },
      },
      {
        id: "UVO-TCHR-ZZZZZZZ",
        want: {
          title: "Could not link",
          description:
            "No teacher was found with the Teacher ID UVO-TCHR-ZZZZZZZ. Please check the ID with your teacher and try again.",
          variant: "destructive",
        },
      },
    ];
    for (const r of refusals) {
      await act(() => session().linkStudentToTeacher(r.id));
      expect(lastToast()).toMatchObject(r.want);
    }

    await act(() => session().linkStudentToTeacher(`  ${teacher.teacherId.toLowerCase()} `));
    expect(lastToast()).toMatchObject({ title: "Success!", description: "You are now linked with Tess Teacher." });
    await waitFor(() => expect(session().isLinked).toBe(true));

    await act(() => session().deleteUserAccount());
    expect(lastToast()).toEqual({
      title: "Unlinking Required",
      description: "You must first unlink from your teacher on your Profile page before deleting your account.",
      variant: "destructive",
      duration: 8000,
    });
    const stored = await m.sdkDb.getDoc(m.sdkDb.doc(teacher.db, `users/${student.uid}`));
    expect(stored.exists()).toBe(true);

    await act(() => session().unlinkTeacher());
    expect(lastToast()).toMatchObject({ title: "Unlinked", description: "You have been unlinked from your teacher." });
    await waitFor(() => expect(session().isLinked).toBe(false));
    expect((await m.sdkDb.getDoc(m.sdkDb.doc(student.db, `studentTeacherLinks/${student.uid}`))).exists()).toBe(false);
    view.unmount();
  });

  it("a teacher with two students must unlink both, logs each unlink, then deletes the account", async () => {
    const teacher = await outsideTeacher("Tom Tutor");
    const students = [await outsideAccount("student", "Ann One"), await outsideAccount("student", "Ben Two")];
    for (const s of students) {
      const link = m.sdkFunctions.httpsCallable<{ teacherId: string }, { teacherName: string }>(
        m.sdkFunctions.getFunctions(s.app, "europe-west1"),
        "linkToTeacher",
      );
      expect((await link({ teacherId: teacher.teacherId })).data.teacherName).toBe("Tom Tutor");
    }
    const { session, view } = await mountSession();
    await signIn(session, teacher.email);
    expect(session().isLinked).toBe(true);

    await act(() => session().deleteUserAccount());
    expect(lastToast()).toEqual({
      title: "Action Required",
      description:
        "You must unlink your 2 student(s) before deleting your account. Please go to your students' profiles to unlink them.",
      variant: "destructive",
      duration: 10000,
    });
    expect((await m.sdkDb.getDoc(m.sdkDb.doc(teacher.db, `users/${teacher.uid}`))).exists()).toBe(true);

    for (const s of students) {
      await act(() => session().unlinkStudentByTeacher(s.uid));
      expect(lastToast()).toMatchObject({
        title: "Student Unlinked",
        description: `${s.user.displayName} has been successfully unlinked.`,
      });
    }
    const { collection, getDocs, query, where } = m.sdkDb;
    const entries = await getDocs(
      query(
        collection(teacher.db, "activityLog"),
        where("actorUid", "==", teacher.uid),
        where("actionType", "==", "TEACHER_UNLINKED_STUDENT"),
      ),
    );
    expect(
      entries.docs.map((d) => d.data()).sort((a, b) => a.details.studentName.localeCompare(b.details.studentName)),
    ).toMatchObject(
      students.map((s) => ({
        actorName: "Tom Tutor",
        details: { studentName: s.user.displayName, studentId: s.uid },
        targetStudentUid: s.uid,
        targetTeacherUid: teacher.uid,
      })),
    );

    await act(() => session().deleteUserAccount());
    expect(lastToast()).toMatchObject({
      title: "Account Deleted",
      description: "Your account has been permanently deleted.",
    });
    expect(router.push).toHaveBeenLastCalledWith("/auth/login");
    await waitFor(() => expect(session().user).toBeNull());
    await expect(m.sdkAuth.signInWithEmailAndPassword(teacher.auth, teacher.email, PASSWORD)).rejects.toMatchObject({
      code: "auth/invalid-credential",
    });
    view.unmount();
  });

  it("a teacher cannot link and a student cannot unlink students", async () => {
    const teacher = await outsideTeacher("Tia Tutor");
    const { session, view } = await mountSession();
    await signIn(session, teacher.email);
    await act(() => session().linkStudentToTeacher("UVO-TCHR-ABC"));
    expect(lastToast()).toMatchObject({
      title: "Action Not Allowed",
      description: "You must be logged in as a student to link to a teacher.",
      variant: "destructive",
    });
    await act(() => session().unlinkTeacher());
    expect(lastToast()).toMatchObject({
      title: "Not a Student",
      description: "This action is only available for students.",
    });
    await act(() => session().signOut());
    expect(lastToast()).toMatchObject({ title: "Signed Out", description: "Successfully signed out." });
    expect(router.push).toHaveBeenLastCalledWith("/auth/login");
    await waitFor(() => expect(session().user).toBeNull());
    await act(() => session().unlinkStudentByTeacher("someone"));
    expect(lastToast()).toMatchObject({
      title: "Permission Denied",
      description: "You must be a teacher to perform this action.",
    });
    await act(() => session().deleteUserAccount());
    expect(lastToast()).toMatchObject({ title: "Error", description: "You must be logged in to delete an account." });
    view.unmount();
  });
});
