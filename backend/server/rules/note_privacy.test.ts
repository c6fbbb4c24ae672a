// A note marked private reaches nobody but its author, against the real uvo-backend: not by a direct read,
// not in a query (with or without filters, ordering and limits), not in a count and never in a live query,
// also when a shared note turns private after the listener started. Then the note writes a student and the
// linked teacher make (authorship on edit, the star, the field limits) and the notebook's 1000-note limit.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { initializeApp } from "@/backend/sdk/app";
import {
  addDoc,
  collection,
  doc,
  getCountFromServer,
  getDoc,
  getDocs,
  getFirestore,
  limit,
  onSnapshot,
  orderBy,
  query,
  setDoc,
  setWebSocketImplementation,
  updateDoc,
  where,
  writeBatch,
  type Firestore,
  type Query,
  type QuerySnapshot,
} from "@/backend/sdk/firestore";
import { setTokenProvider } from "@/backend/sdk/internal/token";
import { backendMissing } from "@/backend/sdk/internal/test_server";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";

vi.setConfig({ testTimeout: 180_000, hookTimeout: 120_000 });

// S the student, T S's teacher, U a teacher S is not linked to.
const PEOPLE = ["S", "T", "U"] as const;
type Person = (typeof PEOPLE)[number];
const uid = {} as Record<Person, string>;
const token = {} as Record<Person, string>;
const email = {} as Record<Person, string>;
let appCount = 0;

function dbOf(origin: string, who: Person | null): Firestore {
  const app = initializeApp({ apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: origin }, `notes-${++appCount}`);
  if (who) setTokenProvider(app, async () => token[who]);
  return getFirestore(app);
}

async function code(op: Promise<unknown>): Promise<string> {
  try {
    await op;
    return "ok";
  } catch (e) {
    return (e as { code?: string }).code ?? String(e);
  }
}

const note = (title: string, author: string, isPrivate: boolean, extra: Record<string, unknown> = {}) => ({
  title,
  content: "",
  type: "general",
  labels: [],
  isPrivate,
  authorUid: author,
  authorName: title,
  studentUid: "",
  isArchived: false,
  isStarred: false,
  updatedAt: Date.now(),
  ...extra,
});

describe.skipIf(backendMissing)("private notes", () => {
  let server: Backend;
  const notes = () => `users/${uid.S}/notes`;

  beforeAll(async () => {
    // Live queries from Node go over the ws package's WebSocket.
    setWebSocketImplementation(WebSocket as never);
    const seeder = await startBackend({}, ["--insecure-allow-all"]);
    for (const p of PEOPLE) {
      email[p] = `${p.toLowerCase()}-notes-${Date.now()}@example.com`;
      const r = await call(seeder.origin, "POST", "/v1/auth/signUp", { email: email[p], password: "secret1" });
      uid[p] = (r.body.user as { uid: string }).uid;
    }
    const db = dbOf(seeder.origin, null);
    await setDoc(doc(db, `users/${uid.S}`), { role: "student", displayName: "Sam" });
    await setDoc(doc(db, `users/${uid.T}`), { role: "teacher", displayName: "Tess" });
    await setDoc(doc(db, `users/${uid.U}`), { role: "teacher", displayName: "Uma" });
    await setDoc(doc(db, `studentTeacherLinks/${uid.S}`), { studentUid: uid.S, teacherUid: uid.T });
    await setDoc(doc(db, `${notes()}/shared-by-s`), note("Shared by S", uid.S, false, { updatedAt: 1 }));
    await setDoc(doc(db, `${notes()}/shared-by-t`), note("Shared by T", uid.T, false, { updatedAt: 2 }));
    await setDoc(doc(db, `${notes()}/private-s`), note("Private S", uid.S, true, { updatedAt: 3 }));
    await setDoc(doc(db, `${notes()}/private-t`), note("Private T", uid.T, true, { updatedAt: 4 }));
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

  // What each viewer gets: the ids visible, or the refusal of the whole query.
  const VIEWERS: { who: Person; reads: Record<string, string>; listed: string[] | "permission-denied" }[] = [
    {
      who: "S",
      reads: { "shared-by-s": "ok", "shared-by-t": "ok", "private-s": "ok", "private-t": "permission-denied" },
      listed: ["private-s", "shared-by-t", "shared-by-s"],
    },
    {
      who: "T",
      reads: { "shared-by-s": "ok", "shared-by-t": "ok", "private-s": "permission-denied", "private-t": "ok" },
      listed: ["private-t", "shared-by-t", "shared-by-s"],
    },
    {
      who: "U",
      reads: { "shared-by-s": "permission-denied", "shared-by-t": "permission-denied", "private-s": "permission-denied", "private-t": "permission-denied" },
      listed: "permission-denied",
    },
  ];

  it.each(VIEWERS)("gives $who only the notes it may read, by get, list, query and count", async ({ who, reads, listed }) => {
    const db = dbOf(server.origin, who);
    for (const [id, want] of Object.entries(reads)) {
      expect(`${id}: ${await code(getDoc(doc(db, `${notes()}/${id}`)))}`).toBe(`${id}: ${want}`);
    }
    const coll = collection(db, notes());
    const queries: [string, Query][] = [
      ["list", coll],
      ["newest first", query(coll, orderBy("updatedAt", "desc"))],
      ["private ones", query(coll, where("isPrivate", "==", true))],
      ["by author", query(coll, where("authorUid", "in", [uid.S, uid.T]))],
      ["first three", query(coll, orderBy("updatedAt", "desc"), limit(3))],
    ];
    for (const [name, q] of queries) {
      let ids: string[] | string;
      try {
        ids = (await getDocs(q)).docs.map((d) => d.id);
      } catch (e) {
        ids = (e as { code: string }).code;
      }
      if (listed === "permission-denied") {
        expect(`${name}: ${ids}`).toBe(`${name}: permission-denied`);
        continue;
      }
      const mine = listed.filter((id) => name !== "private ones" || id.startsWith("private"));
      const expected = name === "newest first" || name === "first three" ? mine.slice(0, name === "first three" ? 3 : undefined) : [...mine].sort();
      const got = Array.isArray(ids) && (name === "newest first" || name === "first three") ? ids : Array.isArray(ids) ? [...ids].sort() : ids;
      expect(got, name).toEqual(expected);
    }
    if (listed !== "permission-denied") {
      expect((await getCountFromServer(coll)).data().count).toBe(listed.length);
    }
  });

  it.each(["S", "T", "U"] as Person[])("never sends another author's private note to a live query of %s", async (who) => {
    const db = dbOf(server.origin, who);
    const other: Person = who === "S" ? "T" : "S";
    const writer = dbOf(server.origin, other);
    const seen: string[][] = [];
    const errors: string[] = [];
    const stop = onSnapshot(
      query(collection(db, notes()), orderBy("updatedAt", "desc")),
      (snap: QuerySnapshot) => seen.push(snap.docs.map((d) => d.id)),
      (e: Error) => errors.push((e as unknown as { code: string }).code),
    );
    const settle = () => new Promise((r) => setTimeout(r, 400));
    await settle();
    // The other author adds a private note, turns a shared one private, then shares it again.
    const added = await addDoc(collection(writer, notes()), note("Secret", uid[other], true));
    const sharedId = other === "S" ? "shared-by-s" : "shared-by-t";
    await updateDoc(doc(writer, `${notes()}/${sharedId}`), { isPrivate: true, updatedAt: Date.now() });
    await settle();
    const whilePrivate = seen.at(-1) ?? [];
    await updateDoc(doc(writer, `${notes()}/${sharedId}`), { isPrivate: false, updatedAt: Date.now() });
    await settle();
    stop();
    if (who === "U") {
      expect(errors).toEqual(["permission-denied"]);
      expect(seen).toEqual([]);
      return;
    }
    expect(errors).toEqual([]);
    const everything = seen.flat();
    expect(everything).not.toContain(added.id);
    expect(everything).not.toContain(`private-${other.toLowerCase()}`);
    expect(whilePrivate).not.toContain(sharedId);
    expect(seen.at(-1)).toContain(sharedId);
    expect(seen.at(-1)).toContain(`private-${who.toLowerCase()}`);
  });

  it("refuses a direct live read of another author's private note", async () => {
    const db = dbOf(server.origin, "T");
    const errors: string[] = [];
    const stop = onSnapshot(doc(db, `${notes()}/private-s`), () => errors.push("delivered"), (e: Error) => errors.push((e as unknown as { code: string }).code));
    await new Promise((r) => setTimeout(r, 400));
    stop();
    expect(errors).toEqual(["permission-denied"]);
  });

  it("lets an edit make the editor the author, never someone else, and keeps the star the student's", async () => {
    const s = dbOf(server.origin, "S");
    const t = dbOf(server.origin, "T");
    await setDoc(doc(s, `${notes()}/edit-me`), note("Edit me", uid.S, false));
    await updateDoc(doc(s, `${notes()}/edit-me`), { isStarred: true });
    const cases: [string, Firestore, Record<string, unknown>, string][] = [
      ["teacher edits and becomes the author", t, { title: "Edited", authorUid: uid.T, authorName: "Tess" }, "ok"],
      ["student writes the teacher in as author", s, { title: "X", authorUid: uid.U }, "permission-denied"],
      ["teacher stars", t, { isStarred: false }, "permission-denied"],
      ["student takes the note back", s, { title: "Mine again", authorUid: uid.S }, "ok"],
      ["teacher makes it private without becoming the author", t, { isPrivate: true }, "permission-denied"],
      ["title of 51 characters", s, { title: "x".repeat(51) }, "permission-denied"],
      ["content of 2001 characters", t, { content: "x".repeat(2001) }, "permission-denied"],
      ["homework item of 51 characters", s, { homeworkItems: [{ id: "1", text: "y".repeat(51), completed: false }] }, "permission-denied"],
      ["topics typed in more than 500 characters", s, { topicsCovered: ["a".repeat(300), "b".repeat(300)] }, "permission-denied"],
      ["fields within their limits", s, { title: "t".repeat(50), content: "c".repeat(2000), topicsCovered: ["a".repeat(250), "b".repeat(249)], homeworkItems: [{ id: "1", text: "h".repeat(50), completed: true }] }, "ok"],
    ];
    const got = [];
    for (const [name, db, change] of cases) got.push(`${name}: ${await code(updateDoc(doc(db, `${notes()}/edit-me`), change))}`);
    expect(got).toEqual(cases.map(([name, , , want]) => `${name}: ${want}`));
    expect((await getDoc(doc(s, `${notes()}/edit-me`))).data()?.isStarred).toBe(true);
  });

  it("holds a notebook at 1000 notes for the student's own additions, racing windows included", async () => {
    const s = dbOf(server.origin, "S");
    const coll = collection(s, notes());
    // Every note counts, also the teacher's private ones the student cannot see.
    const t = dbOf(server.origin, "T");
    const hidden = (await getCountFromServer(query(collection(t, notes()), where("isPrivate", "==", true)))).data().count;
    const have = (await getCountFromServer(coll)).data().count + hidden;
    expect(hidden).toBeGreaterThan(0);
    for (let n = have; n < 990; ) {
      const batch = writeBatch(s);
      const upto = Math.min(990, n + 330);
      for (; n < upto; n++) batch.set(doc(coll), note(`N${n}`, uid.S, false));
      await batch.commit();
    }
    const second = dbOf(server.origin, "S");
    const adds = [s, second].flatMap((db) =>
      Array.from({ length: 8 }, (_, i) => code(addDoc(collection(db, notes()), note(`Race ${i}`, uid.S, false)))),
    );
    const results = await Promise.all(adds);
    expect(results.filter((r) => r === "ok")).toHaveLength(10);
    expect(results.filter((r) => r !== "ok").every((r) => r === "resource-exhausted")).toBe(true);
    // The linked teacher's additions are not capped.
    expect(await code(addDoc(collection(t, notes()), note("From the teacher", uid.T, false)))).toBe("ok");
    expect(await code(addDoc(coll, note("One more", uid.S, false)))).toBe("resource-exhausted");
  });
});
