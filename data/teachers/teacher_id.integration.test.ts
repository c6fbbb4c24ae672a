// Teacher IDs against the real uvo-backend with its rules on: an ID another teacher holds is refused by the
// server, and a refused ID is replaced by a fresh one.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";
import { backendMissing } from "@/backend/sdk/internal/test_server";

vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

let server: Backend;

/** The UI's modules against the server, signed in as a new teacher. */
async function teacherUi(label: string) {
  vi.resetModules();
  vi.stubEnv("NEXT_PUBLIC_FIREBASE_API_KEY", "test-key");
  vi.stubEnv("NEXT_PUBLIC_FIREBASE_AUTH_DOMAIN", "127.0.0.1");
  vi.stubEnv("NEXT_PUBLIC_FIREBASE_PROJECT_ID", "uvo-studio-local");
  vi.stubEnv("NEXT_PUBLIC_BACKEND_ORIGIN", server.origin);
  const firestore = await import("@/backend/sdk/firestore");
  firestore.setWebSocketImplementation(WebSocket as never);
  const token = await import("@/backend/sdk/internal/token");
  const { app } = await import("@/data/backend/app");
  const { db } = await import("@/data/backend/db");
  const ids = await import("./teacher_id");
  const email = `${label}-${Date.now()}@example.org`;
  const signUp = await call(server.origin, "POST", "/v1/auth/signUp", { email, password: "secret123" });
  const idToken = signUp.body.idToken as string;
  const uid = (signUp.body.user as { uid: string }).uid;
  token.setTokenProvider(app, async () => idToken);
  await firestore.setDoc(firestore.doc(db, "users", uid), { role: "teacher", displayName: label });
  const read = async () => (await firestore.getDoc(firestore.doc(db, "teachers", uid))).data();
  return { ids, teacher: { uid, displayName: label, email }, read };
}

describe.skipIf(backendMissing)("Teacher IDs against the real server", () => {
  beforeAll(async () => {
    server = await startBackend();
  });
  afterAll(async () => {
    await server?.stop();
    vi.unstubAllEnvs();
  });

  it("a taken ID is refused and replaced; a teacher keeps the first ID made", async () => {
    const first = await teacherUi("Tess");
    await expect(first.ids.createTeacherId(first.teacher, () => "UVO-TCHR-TAKEN01")).resolves.toBe("UVO-TCHR-TAKEN01");
    expect(await first.read()).toMatchObject({
      teacherId: "UVO-TCHR-TAKEN01",
      name: "Tess",
      email: first.teacher.email,
    });

    const second = await teacherUi("Theo");
    const draws = ["UVO-TCHR-TAKEN01", "UVO-TCHR-TAKEN01", "UVO-TCHR-FRESH02"];
    const drawn: string[] = [];
    const id = await second.ids.createTeacherId(second.teacher, () => {
      const next = draws[drawn.length];
      drawn.push(next);
      return next;
    });
    expect(id).toBe("UVO-TCHR-FRESH02");
    expect(drawn).toHaveLength(3);
    expect((await second.read())?.teacherId).toBe("UVO-TCHR-FRESH02");
    expect((await first.read())?.teacherId).toBe("UVO-TCHR-TAKEN01");
  });

  it("gives up after five refused IDs, writing nothing", async () => {
    const holder = await teacherUi("Hana");
    await holder.ids.createTeacherId(holder.teacher, () => "UVO-TCHR-HELD003");
    const other = await teacherUi("Otto");
    let attempts = 0;
    const result = other.ids.createTeacherId(other.teacher, () => {
      attempts++;
      return "UVO-TCHR-HELD003";
    });
    await expect(result).rejects.toMatchObject({ code: "permission-denied" });
    expect(attempts).toBe(5);
    expect(await other.read()).toBeUndefined();
  });

  it("draws real IDs of seven characters", async () => {
    const t = await teacherUi("Rea");
    const id = await t.ids.createTeacherId(t.teacher);
    expect(id).toMatch(/^UVO-TCHR-[0-9A-Z]{7}$/);
    expect((await t.read())?.teacherId).toBe(id);
  });
});
