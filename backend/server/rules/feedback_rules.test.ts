// The feedback board against the real uvo-backend with its rules on: who is behind an anonymous post is the
// administrator's alone (one-shot reads, queries and live queries), stored identities are the poster's own,
// only the administrator writes a status, votes go through the transaction, a comment and its count are one
// batch, and a posting whose upload fails leaves neither the item nor any stored file. Also: the queries of the
// administrator's activity screen give everyone else only what they may read anyway.
import { spawnSync } from "node:child_process";
import { readdirSync, statSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { WebSocket } from "ws";
import { initializeApp, type App } from "@/backend/sdk/app";
import {
  addDoc,
  collection,
  doc,
  getDoc,
  getDocs,
  getFirestore,
  limit,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  setDoc,
  updateDoc,
  where,
  type DocumentData,
  type Firestore,
  type QuerySnapshot,
  setWebSocketImplementation,
} from "@/backend/sdk/firestore";
import { setTokenProvider } from "@/backend/sdk/internal/token";
import { getMetadata, getStorage, ref } from "@/backend/sdk/storage";
import { BACKEND_BINARY, backendMissing } from "@/backend/sdk/internal/test_server";
import { serverDatabaseArgs } from "@/backend/sdk/internal/test_database";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";
import { addFeedbackComment, submitFeedback, toggleUpvote } from "@/data/feedback/feedback_store";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

const ADMIN = "admin-feedback@uvo.local";
type Who = "student" | "teacher" | "admin";
const email: Record<Who, string> = {
  student: `student-${Date.now()}@example.com`,
  teacher: `teacher-${Date.now()}@example.com`,
  admin: ADMIN,
};
const uid = {} as Record<Who, string>;
const token = {} as Record<Who, string>;
let server: Backend;
const apps = new Map<Who, App>();
let appCount = 0;

function appOf(who: Who): App {
  let app = apps.get(who);
  if (!app) {
    app = initializeApp(
      { apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: server.origin },
      `feedback-${++appCount}`,
    );
    setTokenProvider(app, async () => token[who]);
    apps.set(who, app);
  }
  return app;
}
const dbOf = (who: Who): Firestore => getFirestore(appOf(who));

async function allowed(op: () => Promise<unknown>): Promise<boolean> {
  try {
    await op();
    return true;
  } catch (e) {
    if ((e as { code?: string }).code === "permission-denied") return false;
    throw e;
  }
}

/** Every stored file's content under the server's data folder. */
function blobCount(dir: string): number {
  let n = 0;
  for (const name of readdirSync(dir)) {
    const p = path.join(dir, name);
    const s = statSync(p);
    if (s.isDirectory()) n += blobCount(p);
    else if (p.includes(`${path.sep}blobs${path.sep}`)) n++;
  }
  return n;
}

function firstLive(q: Parameters<typeof onSnapshot>[0]): Promise<DocumentData[]> {
  return new Promise((resolve, reject) => {
    const stop = onSnapshot(
      q as never,
      (snap: QuerySnapshot) => {
        stop();
        resolve(snap.docs.map((d) => d.data()));
      },
      reject,
    );
  });
}

const poster = () => ({ uid: uid.student, name: "Sam Student", email: email.student });
const post = (isAnonymous: boolean) => ({
  title: "Crash",
  category: "Bug Report" as const,
  description: "It stops.",
  isAnonymous,
});

describe.skipIf(backendMissing)("feedback board rules", () => {
  beforeAll(async () => {
    setWebSocketImplementation(WebSocket as never);
    server = await startBackend({}, ["--admin-email", ADMIN]);
    for (const who of ["student", "teacher", "admin"] as Who[]) {
      await call(server.origin, "POST", "/v1/auth/signUp", { email: email[who], password: "secret1" });
      // Administrator rights may need a verified address: the operator command verifies it where it exists.
      if (who === "admin")
        spawnSync(BACKEND_BINARY, [
          "users",
          "verify",
          email[who],
          "--data-dir",
          server.dataDir,
          ...serverDatabaseArgs(server.dataDir),
        ]);
      const r = await call(server.origin, "POST", "/v1/auth/signInWithPassword", {
        email: email[who],
        password: "secret1",
      });
      uid[who] = (r.body.user as { uid: string }).uid;
      token[who] = r.body.idToken as string;
      await setDoc(doc(dbOf(who), `users/${uid[who]}`), {
        role: who === "teacher" ? "teacher" : "student",
        displayName: who,
      });
    }
  });
  afterAll(async () => {
    setWebSocketImplementation(null);
    await server?.stop();
  });

  it("shows who is behind an anonymous post to the administrator alone, in reads, queries and live queries", async () => {
    const result = await submitFeedback(dbOf("student"), getStorage(appOf("student")), poster(), post(true), []);
    expect(result.ok).toBe(true);
    const itemId = (result as { itemId: string }).itemId;
    await addFeedbackComment(
      dbOf("student"),
      itemId,
      { uid: uid.student, name: "Sam Student", email: email.student, isAdmin: false },
      "Me too",
      true,
    );
    const hidden = ["actualSubmitterName", "actualSubmitterEmail", "submitterUid"];
    const hiddenComment = ["actualCommenterName", "actualCommenterEmail", "commenterUid"];

    const reads = async (who: Who) => {
      const db = dbOf(who);
      const one = (await getDoc(doc(db, `feedbackItems/${itemId}`))).data()!;
      const listed = (await getDocs(collection(db, "feedbackItems"))).docs.find((d) => d.id === itemId)!.data();
      const live = (await firstLive(collection(db, "feedbackItems"))).find(
        (d) => d.title === "Crash" && d.isAnonymous,
      )!;
      const comments = (await getDocs(collection(db, `feedbackItems/${itemId}/comments`))).docs.map((d) => d.data());
      const liveComments = await firstLive(collection(db, `feedbackItems/${itemId}/comments`));
      return { items: [one, listed, live], comments: [...comments, ...liveComments] };
    };
    const teacher = await reads("teacher");
    for (const item of teacher.items) {
      expect(item.submitterName).toBe("Anonymous");
      for (const f of hidden) expect(item).not.toHaveProperty(f);
    }
    expect(teacher.comments).toHaveLength(2);
    for (const c of teacher.comments) {
      expect(c.commenterName).toBe("Anonymous");
      for (const f of hiddenComment) expect(c).not.toHaveProperty(f);
    }
    const admin = await reads("admin");
    for (const item of admin.items)
      expect(item).toMatchObject({
        actualSubmitterName: "Sam Student",
        actualSubmitterEmail: email.student,
        submitterUid: uid.student,
      });
    for (const c of admin.comments)
      expect(c).toMatchObject({ actualCommenterName: "Sam Student", actualCommenterEmail: email.student });
    // The poster still sees the own uid, but not the administrator-only fields.
    const own = (await getDoc(doc(dbOf("student"), `feedbackItems/${itemId}`))).data()!;
    expect(own.submitterUid).toBe(uid.student);
    expect(own).not.toHaveProperty("actualSubmitterEmail");
  });

  it("takes stored identities only as the poster's own", async () => {
    const base = {
      title: "T",
      category: "Bug Report",
      description: "D",
      status: "New",
      upvotes: [],
      upvoteCount: 0,
      commentCount: 0,
      attachments: [],
    };
    const db = dbOf("teacher");
    const cases: [string, Record<string, unknown>, boolean][] = [
      [
        "own address",
        {
          ...base,
          submitterUid: uid.teacher,
          isAnonymous: false,
          submitterName: "teacher",
          actualSubmitterEmail: email.teacher,
        },
        true,
      ],
      [
        "someone else's address",
        {
          ...base,
          submitterUid: uid.teacher,
          isAnonymous: true,
          submitterName: "Anonymous",
          actualSubmitterEmail: email.student,
        },
        false,
      ],
      [
        "anonymous under a name",
        {
          ...base,
          submitterUid: uid.teacher,
          isAnonymous: true,
          submitterName: "teacher",
          actualSubmitterEmail: email.teacher,
        },
        false,
      ],
      [
        "someone else's uid",
        {
          ...base,
          submitterUid: uid.student,
          isAnonymous: false,
          submitterName: "x",
          actualSubmitterEmail: email.teacher,
        },
        false,
      ],
    ];
    for (const [name, data, want] of cases)
      expect(await allowed(() => addDoc(collection(db, "feedbackItems"), data)), name).toBe(want);

    const item = await submitFeedback(dbOf("student"), getStorage(appOf("student")), poster(), post(false), []);
    const itemId = (item as { itemId: string }).itemId;
    const comment = { commenterUid: uid.teacher, content: "c", timestamp: null };
    const commentCases: [string, Record<string, unknown>, boolean][] = [
      [
        "named",
        {
          ...comment,
          commenterName: "teacher",
          isAnonymous: false,
          isAdminComment: false,
          actualCommenterEmail: email.teacher,
        },
        true,
      ],
      [
        "anonymous under a name",
        {
          ...comment,
          commenterName: "teacher",
          isAnonymous: true,
          isAdminComment: false,
          actualCommenterEmail: email.teacher,
        },
        false,
      ],
      [
        "someone else's address",
        {
          ...comment,
          commenterName: "Anonymous",
          isAnonymous: true,
          isAdminComment: false,
          actualCommenterEmail: email.admin,
        },
        false,
      ],
      [
        "marked as the administrator's",
        {
          ...comment,
          commenterName: "teacher",
          isAnonymous: false,
          isAdminComment: true,
          actualCommenterEmail: email.teacher,
        },
        false,
      ],
    ];
    for (const [name, data, want] of commentCases) {
      expect(await allowed(() => addDoc(collection(db, `feedbackItems/${itemId}/comments`), data)), name).toBe(want);
    }
  });

  it("lets only the administrator write a status, and anyone vote and comment", async () => {
    const item = await submitFeedback(dbOf("student"), getStorage(appOf("student")), poster(), post(false), []);
    const itemId = (item as { itemId: string }).itemId;
    const path = `feedbackItems/${itemId}`;
    expect(await allowed(() => updateDoc(doc(dbOf("teacher"), path), { status: "Planned" }))).toBe(false);
    expect(await allowed(() => updateDoc(doc(dbOf("student"), path), { status: "Closed" }))).toBe(false);
    expect(await allowed(() => updateDoc(doc(dbOf("admin"), path), { status: "Planned" }))).toBe(true);

    await toggleUpvote(dbOf("teacher"), itemId, uid.teacher);
    await toggleUpvote(dbOf("student"), itemId, uid.student);
    await toggleUpvote(dbOf("teacher"), itemId, uid.teacher);
    let stored = (await getDoc(doc(dbOf("admin"), path))).data()!;
    expect(stored).toMatchObject({ upvotes: [uid.student], upvoteCount: 1, status: "Planned" });
    // Someone else's vote cannot be cast or taken.
    expect(await allowed(() => updateDoc(doc(dbOf("teacher"), path), { upvotes: [], upvoteCount: 0 }))).toBe(false);

    for (const who of ["teacher", "admin"] as Who[]) {
      await addFeedbackComment(
        dbOf(who),
        itemId,
        { uid: uid[who], name: who, email: email[who], isAdmin: who === "admin" },
        `from ${who}`,
        false,
      );
    }
    stored = (await getDoc(doc(dbOf("admin"), path))).data()!;
    expect(stored.commentCount).toBe(2);
    const comments = (await getDocs(collection(dbOf("admin"), `${path}/comments`))).docs.map((d) => d.data());
    expect(comments.map((c) => [c.content, c.isAdminComment]).sort()).toEqual([
      ["from admin", true],
      ["from teacher", false],
    ]);
  });

  it("keeps attachments under generated keys, their names in the record", async () => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    const result = await submitFeedback(dbOf("student"), getStorage(appOf("student")), poster(), post(false), [
      { name: "../../escape shot.png", type: "image/png", data: png },
    ]);
    expect(result.ok).toBe(true);
    const itemId = (result as { itemId: string }).itemId;
    const stored = (await getDoc(doc(dbOf("teacher"), `feedbackItems/${itemId}`))).data()!;
    expect(stored.attachments).toHaveLength(1);
    const a = stored.attachments[0];
    expect(a.name).toBe("../../escape shot.png");
    expect(a.type).toBe("image/png");
    expect(a.storagePath).toMatch(new RegExp(`^feedback_attachments/${uid.student}/${itemId}/\\d+-[a-z0-9]{12}$`));
    expect((await getMetadata(ref(getStorage(appOf("teacher")), a.storagePath))).size).toBe(png.length);
  });

  it("leaves no item and no stored file when an upload fails half-way", async () => {
    const blobsBefore = blobCount(server.dataDir);
    const before = (await getDocs(collection(dbOf("admin"), "feedbackItems"))).size;
    // The second file is over the size limit, so the server refuses it after the first was stored.
    const result = await submitFeedback(dbOf("student"), getStorage(appOf("student")), poster(), post(false), [
      { name: "first.png", type: "image/png", data: new Uint8Array(2048).fill(7) },
      { name: "second.mp4", type: "video/mp4", data: new Uint8Array(10_485_761) },
      { name: "third.png", type: "image/png", data: new Uint8Array(10) },
    ]);
    expect(result).toEqual({ ok: false, reason: "upload", fileName: "second.mp4" });
    expect((await getDocs(collection(dbOf("admin"), "feedbackItems"))).size).toBe(before);
    expect(blobCount(server.dataDir)).toBe(blobsBefore);
  });

  it("answers the administrator's screen queries in full to the administrator alone", async () => {
    await addDoc(collection(dbOf("student"), "activityLog"), {
      actorUid: uid.student,
      actorName: "student",
      actionType: "FEEDBACK_ITEM_SUBMITTED",
      details: { feedbackTitle: "Crash", category: "Bug Report" },
      timestamp: serverTimestamp(),
      targetFeedbackId: "f",
    });
    const students = async (who: Who) =>
      (await getDocs(query(collection(dbOf(who), "users"), where("role", "==", "student")))).docs.map((d) => d.id);
    const entries = async (who: Who, ...filters: ReturnType<typeof where>[]) =>
      (
        await getDocs(query(collection(dbOf(who), "activityLog"), ...filters, orderBy("timestamp", "desc"), limit(50)))
      ).docs.map((d) => d.data().actorUid);
    expect(await students("admin")).toContain(uid.student);
    expect(await students("teacher")).toEqual([]);
    expect(await entries("admin")).toContain(uid.student);
    expect(await entries("admin", where("actorUid", "==", uid.student))).toEqual([uid.student]);
    expect(await entries("teacher")).toEqual([]);
    expect(await entries("teacher", where("actorUid", "==", uid.student))).toEqual([]);
  });
});
