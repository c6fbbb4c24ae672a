// A student's profile as the linked teacher changes it, against the real uvo-backend: goals added by the
// student and the teacher at the same moment are both kept, credits added by hand move the balance with one
// ledger entry, and once the link is gone the former teacher can neither read nor change the profile.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { initializeApp } from "@/backend/sdk/app";
import { deleteDoc, doc, getDoc, getFirestore, setDoc, updateDoc, type Firestore } from "@/backend/sdk/firestore";
import { setTokenProvider } from "@/backend/sdk/internal/token";
import { backendMissing } from "@/backend/sdk/internal/test_server";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";
import { extraLessonsUpdate, manualLessonUpdate } from "@/data/credits/credit_updates";
import { changeGoalIn } from "@/data/profile/goal_transaction";
import type { CreditEntry, Goal } from "@/data/types";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

// S the student, T S's teacher (until the link is removed).
const PEOPLE = ["S", "T"] as const;
type Person = (typeof PEOPLE)[number];
const uid = {} as Record<Person, string>;
const token = {} as Record<Person, string>;
const email = {} as Record<Person, string>;
let appCount = 0;

function dbOf(origin: string, who: Person | null): Firestore {
  const app = initializeApp({ apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: origin }, `student-profile-${++appCount}`);
  if (who) setTokenProvider(app, async () => token[who]);
  return getFirestore(app);
}

async function code(op: () => Promise<unknown>): Promise<string> {
  try {
    await op();
    return "ok";
  } catch (e) {
    return (e as { code?: string }).code ?? String(e);
  }
}

describe.skipIf(backendMissing)("a student's profile and the teacher", () => {
  let server: Backend;
  const profile = (who: Person) => doc(dbOf(server.origin, who), `users/${uid.S}`);

  beforeAll(async () => {
    const seeder = await startBackend({}, ["--insecure-allow-all"]);
    for (const p of PEOPLE) {
      email[p] = `${p.toLowerCase()}-profile-${Date.now()}@example.com`;
      const r = await call(seeder.origin, "POST", "/v1/auth/signUp", { email: email[p], password: "secret1" });
      uid[p] = (r.body.user as { uid: string }).uid;
    }
    const db = dbOf(seeder.origin, null);
    await setDoc(doc(db, `users/${uid.S}`), {
      role: "student", displayName: "Sam", goals: [], lessonsRemaining: -1, lessonCreditHistory: [], assignedPackage: null,
      preferences: { theme: "dark", featureFlags: { bookingEnabled: true, packagesEnabled: true } },
    });
    await setDoc(doc(db, `users/${uid.T}`), { role: "teacher", displayName: "Tess" });
    await setDoc(doc(db, `studentTeacherLinks/${uid.S}`), { studentUid: uid.S, teacherUid: uid.T });
    const exited = new Promise((r) => seeder.process.once("exit", r));
    seeder.process.kill("SIGTERM");
    await exited;
    server = await startBackend({}, [], seeder.dataDir);
    for (const p of PEOPLE) {
      const r = await call(server.origin, "POST", "/v1/auth/signInWithPassword", { email: email[p], password: "secret1" });
      token[p] = r.body.idToken as string;
    }
  });

  afterAll(async () => {
    await server?.stop();
  });

  it("keeps both goals when the student and the teacher add one at the same moment", async () => {
    const dbS = dbOf(server.origin, "S");
    const dbT = dbOf(server.origin, "T");
    await Promise.all([
      changeGoalIn(dbS, uid.S, { kind: "add", title: "Scales daily", content: "" }),
      changeGoalIn(dbT, uid.S, { kind: "add", title: "Learn Blackbird", content: "by June" }),
    ]);
    const goals = (await getDoc(profile("S"))).data()!.goals as Goal[];
    expect(goals.map((g) => g.title).sort()).toEqual(["Learn Blackbird", "Scales daily"]);
    expect(new Set(goals.map((g) => g.id)).size).toBe(2);
    // An archive by one side leaves the other side's goal as it is.
    const teachers = goals.find((g) => g.title === "Learn Blackbird")!;
    await changeGoalIn(dbS, uid.S, { kind: "archive", id: teachers.id, archived: true });
    const after = (await getDoc(profile("S"))).data()!.goals as Goal[];
    expect(after.map((g) => [g.title, g.isArchived])).toEqual(goals.map((g) => [g.title, g.id === teachers.id]));
  });

  it("adds 3 credits to a balance of -1: 2, with one +3 entry", async () => {
    await updateDoc(profile("T"), extraLessonsUpdate(3, "Tess"));
    const data = (await getDoc(profile("S"))).data()!;
    expect(data.lessonsRemaining).toBe(2);
    const ledger = data.lessonCreditHistory as CreditEntry[];
    expect(ledger).toHaveLength(1);
    expect(ledger[0]).toMatchObject({ amountChange: 3, description: "Extra lessons added by Teacher (Tess)", actorName: "Tess" });
  });

  // Each write by the linked teacher: allowed while linked ("ok"), what the rules say of it.
  it("lets the linked teacher change only the student's details, goals, flags, package and credits", async () => {
    const cases: [string, string, () => Promise<unknown>][] = [
      ["details", "ok", () => updateDoc(profile("T"), { firstName: "Samuel", displayName: "Samuel" })],
      ["a hand-logged lesson", "ok", () => updateDoc(profile("T"), manualLessonUpdate("Tess"))],
      ["the feature flags", "ok", () => updateDoc(profile("T"), "preferences.featureFlags", { bookingEnabled: true, packagesEnabled: false })],
      ["the package", "ok", () => updateDoc(profile("T"), { assignedPackage: { packageId: "p1", packageName: "Std" } })],
      ["a flag that is not a boolean", "permission-denied", () => updateDoc(profile("T"), "preferences.featureFlags.bookingEnabled", "no")],
      ["a flag of another name", "permission-denied", () => updateDoc(profile("T"), "preferences.featureFlags.adminEnabled", true)],
      ["another preference", "permission-denied", () => updateDoc(profile("T"), "preferences.theme", "light")],
      ["the student's e-mail address", "permission-denied", () => updateDoc(profile("T"), { email: "teacher@example.com" })],
      ["the ledger rewritten", "permission-denied", () => updateDoc(profile("T"), { lessonCreditHistory: [] })],
      ["goals that are not a list", "permission-denied", () => updateDoc(profile("T"), { goals: "none" })],
      ["a package that is not a map", "permission-denied", () => updateDoc(profile("T"), { assignedPackage: "gold" })],
      ["the student's own detail", "ok", () => updateDoc(profile("S"), { favouriteColour: "teal" })],
    ];
    const got: string[] = [];
    for (const [label, , op] of cases) got.push(`${label}: ${await code(op)}`);
    expect(got).toEqual(cases.map(([label, want]) => `${label}: ${want}`));
    expect((await getDoc(profile("S"))).data()).toMatchObject({ lessonsRemaining: 1, preferences: { theme: "dark" } });
  });

  it("refuses a former teacher's reads and writes once the student unlinks", async () => {
    await deleteDoc(doc(dbOf(server.origin, "S"), `studentTeacherLinks/${uid.S}`));
    const before = (await getDoc(profile("S"))).data()!;
    const cases: [string, () => Promise<unknown>][] = [
      ["read", () => getDoc(profile("T"))],
      ["credits added", () => updateDoc(profile("T"), extraLessonsUpdate(5, "Tess"))],
      ["a lesson logged", () => updateDoc(profile("T"), manualLessonUpdate("Tess"))],
      ["package assigned", () => updateDoc(profile("T"), { assignedPackage: { packageId: "p2", packageName: "Gold" } })],
      ["package removed", () => updateDoc(profile("T"), { assignedPackage: null })],
      ["goal added", () => changeGoalIn(dbOf(server.origin, "T"), uid.S, { kind: "add", title: "Mine now", content: "" })],
      ["feature flags", () => updateDoc(profile("T"), "preferences.featureFlags", { bookingEnabled: false, packagesEnabled: false })],
      ["details", () => updateDoc(profile("T"), { firstName: "X" })],
    ];
    const got: string[] = [];
    for (const [label, op] of cases) got.push(`${label}: ${await code(op)}`);
    expect(got).toEqual(cases.map(([label]) => `${label}: permission-denied`));
    expect((await getDoc(profile("S"))).data()).toEqual(before);
  });
});
