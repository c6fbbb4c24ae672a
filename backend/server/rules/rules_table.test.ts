// The access rules as a table, against the real uvo-backend: every collection and file path × role ×
// {read, list, create, update, delete}, each expected allowed (y) or refused (n).
//
// The documents are seeded by a first run of the server with --insecure-allow-all (links and coin balances
// can be written by no client); the same data folder is then served with the rules on.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { initializeApp, type App } from "@/backend/sdk/app";
import {
  collection,
  deleteDoc,
  doc,
  getDoc,
  getDocs,
  getFirestore,
  setDoc,
  updateDoc,
  type Firestore,
} from "@/backend/sdk/firestore";
import { setTokenProvider } from "@/backend/sdk/internal/token";
import { deleteObject, getMetadata, getStorage, ref, uploadBytes } from "@/backend/sdk/storage";
import { backendMissing } from "@/backend/sdk/internal/test_server";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

const ADMIN = "admin@uvo.local";
// People: S the student (owner of student rows), T S's teacher (owner of teacher rows), U a teacher of
// nobody, S2 another student of T, O a student without a teacher, A the administrator, B a student of T
// with no documents yet (creates its own), plus the signed-out caller.
const PEOPLE = ["S", "T", "U", "S2", "O", "A", "B"] as const;
type Person = (typeof PEOPLE)[number];
const ROLES = ["owner", "linkedTeacher", "unlinkedTeacher", "linkedStudent", "otherStudent", "admin", "signedOut"] as const;
type Role = (typeof ROLES)[number];
type Op = "read" | "list" | "create" | "update" | "delete";
const OPS: Op[] = ["read", "list", "create", "update", "delete"];

const uid: Record<Person, string> = {} as Record<Person, string>;
const token: Record<Person, string> = {} as Record<Person, string>;
const email: Record<Person, string> = {} as Record<Person, string>;

interface Row {
  name: string;
  /** Who "owner" is: the student S or the teacher T. */
  owner: "S" | "T";
  /** The document read, listed and updated (placeholders {S}, {T}, … are uids). */
  path: string;
  data: Record<string, unknown>;
  /** The document each role tries to create, and its content (`me` is the creating role's uid). */
  create: { path: string; data: (me: string) => Record<string, unknown>; ownerIs?: Person };
  update: Record<string, unknown>;
  /** The document a role deletes, when not `path`. */
  deletePath?: Partial<Record<Role, string>>;
  /** R L C U D per role, "y" allowed, "n" refused, "." not asked. */
  expect: Record<Role, string>;
}

const profile = (role: string, name: string) => ({ role, displayName: name, favouriteColour: "" });

const ROWS: Row[] = [
  {
    name: "users/{uid}",
    owner: "S",
    path: "users/{S}",
    data: profile("student", "Sam"),
    create: { path: "users/{B}", data: () => profile("student", "Bea"), ownerIs: "B" },
    update: { favouriteColour: "blue" },
    expect: { owner: "yyyyy", linkedTeacher: "yynyn", unlinkedTeacher: "nnnnn", linkedStudent: "nnnnn", otherStudent: "nnnnn", admin: "yynnn", signedOut: "nnnnn" },
  },
  {
    name: "users/{uid}/songs/{songId}",
    owner: "S",
    path: "users/{S}/songs/song1",
    data: { title: "Song", artist: "A", status: "Learning" },
    create: { path: "users/{S}/songs/new-{role}", data: () => ({ title: "New", artist: "B", status: "To Learn" }) },
    update: { status: "Mastered" },
    // The administrator reads every student's songs but changes none.
    expect: { owner: "yyyyy", linkedTeacher: "yyyyy", unlinkedTeacher: "nnnnn", linkedStudent: "nnnnn", otherStudent: "nnnnn", admin: "yynnn", signedOut: "nnnnn" },
  },
  {
    name: "users/{uid}/notes/{noteId} (shared)",
    owner: "S",
    path: "users/{S}/notes/shared",
    data: { title: "Lesson", isPrivate: false, authorUid: "{S}", studentUid: "{S}" },
    create: { path: "users/{S}/notes/new-{role}", data: (me) => ({ title: "N", isPrivate: false, authorUid: me, studentUid: "{S}" }) },
    update: { title: "Lesson 2" },
    expect: { owner: "yyyyy", linkedTeacher: "yyyyy", unlinkedTeacher: "nnnnn", linkedStudent: "nnnnn", otherStudent: "nnnnn", admin: "nnnnn", signedOut: "nnnnn" },
  },
  {
    name: "users/{uid}/notes/{noteId} (private to its author)",
    owner: "S",
    path: "users/{S}/notes/private",
    data: { title: "Mine", isPrivate: true, authorUid: "{S}", studentUid: "{S}" },
    create: { path: "users/{S}/notes/newp-{role}", data: (me) => ({ title: "P", isPrivate: true, authorUid: me, studentUid: "{S}" }) },
    update: { title: "Mine 2" },
    expect: { owner: "yyyyy", linkedTeacher: "nnynn", unlinkedTeacher: "nnnnn", linkedStudent: "nnnnn", otherStudent: "nnnnn", admin: "nnnnn", signedOut: "nnnnn" },
  },
  {
    name: "users/{uid}/noteLabels/{labelId}",
    owner: "S",
    path: "users/{S}/noteLabels/l1",
    data: { name: "Homework" },
    create: { path: "users/{S}/noteLabels/new-{role}", data: () => ({ name: "Technique" }) },
    update: { name: "Warm Ups" },
    expect: { owner: "yyyyy", linkedTeacher: "yyyyy", unlinkedTeacher: "nnnnn", linkedStudent: "nnnnn", otherStudent: "nnnnn", admin: "nnnnn", signedOut: "nnnnn" },
  },
  {
    name: "teachers/{uid}",
    owner: "T",
    path: "teachers/{T}",
    data: { name: "Tess", email: "t@example.com", teacherId: "UVO-TCHR-ABC123" },
    create: { path: "teachers/{B}", data: () => ({ name: "Bea", email: null }), ownerIs: "B" },
    update: { name: "Tess T." },
    // linkedTeacher is meaningless for a teacher's own documents.
    expect: { owner: "ynyyn", linkedTeacher: ".....", unlinkedTeacher: "ynnnn", linkedStudent: "ynnnn", otherStudent: "ynnnn", admin: "yynnn", signedOut: "nnnnn" },
  },
  {
    name: "studentTeacherLinks/{studentUid}",
    owner: "S",
    path: "studentTeacherLinks/{S}",
    data: { studentUid: "{S}", teacherUid: "{T}" },
    create: { path: "studentTeacherLinks/{O}", data: () => ({ studentUid: "{O}", teacherUid: "{U}" }), ownerIs: "O" },
    update: { studentName: "x" },
    deletePath: { linkedTeacher: "studentTeacherLinks/{S2}" },
    expect: { owner: "yynny", linkedTeacher: "yynny", unlinkedTeacher: "nnnnn", linkedStudent: "nnnnn", otherStudent: "nnnnn", admin: "yynnn", signedOut: "nnnnn" },
  },
  {
    name: "uvoCoinBalances/{uid}",
    owner: "S",
    path: "uvoCoinBalances/{S}",
    data: { balance: 0, breakdown: {}, unlockedRewards: {}, coinHistory: [], ownerName: "Sam" },
    create: { path: "uvoCoinBalances/{B}", data: () => ({ balance: 0, breakdown: {}, unlockedRewards: {}, coinHistory: [], ownerName: "Bea" }), ownerIs: "B" },
    update: { balance: 1000 },
    expect: { owner: "yyyny", linkedTeacher: "nnnnn", unlinkedTeacher: "nnnnn", linkedStudent: "nnnnn", otherStudent: "nnnnn", admin: "yynnn", signedOut: "nnnnn" },
  },
  {
    name: "activityLog/{entryId}",
    owner: "S",
    path: "activityLog/e1",
    data: { actorUid: "{S}", actorName: "Sam", actionType: "STUDENT_ADDED_SONG", details: {}, targetStudentUid: "{S}", targetTeacherUid: "{T}" },
    create: { path: "activityLog/new-{role}", data: (me) => ({ actorUid: me, actorName: "X", actionType: "STUDENT_UPDATED_NOTE", details: {} }) },
    update: { actionType: "TEACHER_UNLINKED_STUDENT" },
    expect: { owner: "yyynn", linkedTeacher: "yyynn", unlinkedTeacher: "nnynn", linkedStudent: "nnynn", otherStudent: "nnynn", admin: "yyynn", signedOut: "nnnnn" },
  },
  {
    name: "resources/{resourceId} (shared, approved)",
    owner: "T",
    path: "resources/shared",
    data: { title: "Scales", status: "approved", isPrivate: false, isArchived: false, submittedByUid: "{T}", submitterRole: "teacher" },
    create: { path: "resources/new-{role}", data: (me) => ({ title: "R", status: "approved", isPrivate: true, isArchived: false, submittedByUid: me, submitterRole: "{roleOf}" }) },
    update: { isArchived: true },
    expect: { owner: "yyyyy", linkedTeacher: ".....", unlinkedTeacher: "yyyyy", linkedStudent: "yyynn", otherStudent: "yyynn", admin: "yyynn", signedOut: "nnnnn" },
  },
  {
    name: "resources/{resourceId} (a student's private one)",
    owner: "S",
    path: "resources/private",
    data: { title: "Mine", status: "approved", isPrivate: true, isArchived: false, submittedByUid: "{S}", submitterRole: "student" },
    create: { path: "resources/newshared-{role}", data: (me) => ({ title: "Share", status: "pending", isPrivate: false, isArchived: false, submittedByUid: me, submitterRole: "student" }) },
    update: { title: "Mine 2" },
    // Only a linked student may share a suggestion; a student deletes nothing.
    expect: { owner: "yyyyn", linkedTeacher: "nnnnn", unlinkedTeacher: "nnnnn", linkedStudent: "nnynn", otherStudent: "nnnnn", admin: "nnnnn", signedOut: "nnnnn" },
  },
  {
    name: "feedbackItems/{itemId}",
    owner: "S",
    path: "feedbackItems/f1",
    data: { title: "Bug", status: "New", submitterUid: "{S}", upvotes: [], upvoteCount: 0, commentCount: 0, actualSubmitterName: "Sam", actualSubmitterEmail: "s@example.com" },
    create: { path: "feedbackItems/new-{role}", data: (me) => ({ title: "Idea", status: "New", submitterUid: me, upvotes: [], upvoteCount: 0, commentCount: 0 }) },
    // Each role writes a different status, so that no update is a repetition of the one before.
    update: { status: "Planned {role}" },
    expect: { owner: "yyyny", linkedTeacher: "yyynn", unlinkedTeacher: "yyynn", linkedStudent: "yyynn", otherStudent: "yyynn", admin: "yyyyy", signedOut: "nnnnn" },
  },
  {
    name: "feedbackItems/{itemId}/comments/{commentId}",
    owner: "S",
    path: "feedbackItems/f1/comments/c1",
    data: { commenterUid: "{S}", content: "Yes", isAdminComment: false, actualCommenterName: "Sam", actualCommenterEmail: "s@example.com" },
    create: { path: "feedbackItems/f1/comments/new-{role}", data: (me) => ({ commenterUid: me, content: "+1", isAdminComment: false }) },
    update: { content: "No" },
    expect: { owner: "yyynn", linkedTeacher: "yyynn", unlinkedTeacher: "yyynn", linkedStudent: "yyynn", otherStudent: "yyynn", admin: "yyynn", signedOut: "nnnnn" },
  },
  {
    name: "newsItems/{itemId}",
    owner: "T",
    path: "newsItems/n1",
    data: { title: "Recital", content: "Friday", authorUid: "{T}" },
    create: { path: "newsItems/new-{role}", data: (me) => ({ title: "News", content: "x", authorUid: me }) },
    update: { title: "Recital!" },
    expect: { owner: "yyyyy", linkedTeacher: ".....", unlinkedTeacher: "nnynn", linkedStudent: "yynnn", otherStudent: "nnnnn", admin: "yynnn", signedOut: "nnnnn" },
  },
  {
    name: "teacherAvailability/{teacherUid}/slots/{slotId}",
    owner: "T",
    path: "teacherAvailability/{T}/slots/s1",
    data: { teacherUid: "{T}", startTime: "10:00", endTime: "11:00", isBooked: false, bookingStatus: "available", bookedByStudentUid: null },
    create: { path: "teacherAvailability/{T}/slots/new-{role}", data: () => ({ teacherUid: "{T}", startTime: "12:00", endTime: "13:00", isBooked: false, bookingStatus: "available" }) },
    // A booking request: what a linked student writes.
    update: { isBooked: true, bookingStatus: "pending_teacher_approval", bookedByStudentUid: "{me}", studentBookingNotes: "" },
    expect: { owner: "yyyyy", linkedTeacher: ".....", unlinkedTeacher: "nnnnn", linkedStudent: "yynyn", otherStudent: "nnnnn", admin: "yynnn", signedOut: "nnnnn" },
  },
  {
    name: "lessonPackages/{packageId}",
    owner: "T",
    path: "lessonPackages/p1",
    data: { teacherId: "{T}", packageName: "Monthly", lessonDuration: 30, lessonsPerMonth: 4, costPerLesson: 20 },
    create: { path: "lessonPackages/new-{role}", data: (me) => ({ teacherId: me, packageName: "P", lessonDuration: 30, lessonsPerMonth: 4, costPerLesson: 0 }) },
    update: { costPerLesson: 25 },
    expect: { owner: "yyyyy", linkedTeacher: ".....", unlinkedTeacher: "nnynn", linkedStudent: "yynnn", otherStudent: "nnnnn", admin: "yynnn", signedOut: "nnnnn" },
  },
];

/** Who plays a role for a row. */
function player(row: Row, role: Role): Person | null {
  const studentRow = row.owner === "S";
  switch (role) {
    case "owner": return row.owner;
    case "linkedTeacher": return studentRow ? "T" : null;
    case "unlinkedTeacher": return "U";
    case "linkedStudent": return studentRow ? "S2" : "S";
    case "otherStudent": return "O";
    case "admin": return "A";
    case "signedOut": return null;
  }
}

const ROLE_OF: Record<Person, string> = { S: "student", T: "teacher", U: "teacher", S2: "student", O: "student", A: "student", B: "student" };

function fill(text: string, me = "", role = ""): string {
  return text
    .replace(/\{(S2|S|T|U|O|A|B)\}/g, (_, p: Person) => uid[p])
    .replace("{role}", role)
    .replace("{me}", me);
}

function fillData(data: Record<string, unknown>, me = "", roleOf = "", role = ""): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(data)) {
    out[k] = typeof v === "string" ? fill(v, me, role).replace("{roleOf}", roleOf) : v;
  }
  return out;
}

const apps = new Map<string, App>();
let appCount = 0;

function appFor(origin: string, person: Person | null): App {
  const key = `${origin}|${person ?? "anon"}`;
  let app = apps.get(key);
  if (!app) {
    app = initializeApp({ apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: origin }, `rules-${++appCount}`);
    if (person) setTokenProvider(app, async () => token[person]);
    apps.set(key, app);
  }
  return app;
}

function dbFor(origin: string, person: Person | null): Firestore {
  return getFirestore(appFor(origin, person));
}

// File paths: R C U D per role ("list" does not apply to files).
const FILE_ROWS: { name: string; path: string; type: string; size: number; expect: Record<Role, string> }[] = [
  {
    name: "avatars/{uid}/profilePicture",
    path: "avatars/{S}/profilePicture",
    type: "image/png",
    size: 2_097_152,
    expect: { owner: "yyyy", linkedTeacher: "ynnn", unlinkedTeacher: "ynnn", linkedStudent: "ynnn", otherStudent: "ynnn", admin: "ynnn", signedOut: "nnnn" },
  },
  {
    name: "feedback_attachments/{uid}/{itemId}/{epochMillis}-{fileName}",
    path: "feedback_attachments/{S}/f1/1700000000000-notes.txt",
    type: "text/plain",
    size: 1000,
    expect: { owner: "yyyy", linkedTeacher: "ynnn", unlinkedTeacher: "ynnn", linkedStudent: "ynnn", otherStudent: "ynnn", admin: "ynny", signedOut: "nnnn" },
  },
];

async function allowed(op: () => Promise<unknown>): Promise<boolean> {
  try {
    const r = await op();
    return r !== false;
  } catch (e) {
    const c = (e as { code?: string }).code;
    if (c === "permission-denied" || c === "unauthenticated") return false;
    throw e;
  }
}

describe.skipIf(backendMissing)("access rules table", () => {
  let seeder: Backend;
  let server: Backend;
  const results: string[] = [];
  const expected: string[] = [];

  beforeAll(async () => {
    seeder = await startBackend({}, ["--insecure-allow-all", "--admin-email", ADMIN]);
    for (const p of PEOPLE) {
      email[p] = p === "A" ? ADMIN : `${p.toLowerCase()}-${Date.now()}@example.com`;
      const r = await call(seeder.origin, "POST", "/v1/auth/signUp", { email: email[p], password: "secret1" });
      uid[p] = (r.body.user as { uid: string }).uid;
    }
    const db = dbFor(seeder.origin, null);
    for (const p of PEOPLE) if (p !== "B") await setDoc(doc(db, `users/${uid[p]}`), profile(ROLE_OF[p], p));
    for (const s of ["S", "S2", "B"] as Person[]) {
      await setDoc(doc(db, `studentTeacherLinks/${uid[s]}`), { studentUid: uid[s], teacherUid: uid.T });
    }
    for (const row of ROWS) {
      await setDoc(doc(db, fill(row.path)), fillData(row.data));
      for (const role of ROLES) {
        const who = player(row, role);
        const dp = row.deletePath?.[role];
        if (dp) await setDoc(doc(db, fill(dp)), fillData(row.data));
        else if (!/^(users|teachers|studentTeacherLinks|uvoCoinBalances)\/[^/]+$/.test(row.path)) {
          await setDoc(doc(db, `${fill(row.path)}-del-${role}`), fillData(row.data, who ? uid[who] : ""));
        }
      }
    }
    // The second link document S2 -> T doubles as the teacher's deletion subject.
    await setDoc(doc(db, `studentTeacherLinks/${uid.S2}`), { studentUid: uid.S2, teacherUid: uid.T });
    const seedDir = seeder.dataDir;
    const exited = new Promise((r) => seeder.process.once("exit", r));
    seeder.process.kill("SIGTERM");
    await exited;
    server = await startBackend({}, ["--admin-email", ADMIN], seedDir);
    // Sign everyone in on the rules-on server (the accounts were made on the first run).
    for (const p of PEOPLE) {
      const r = await call(server.origin, "POST", "/v1/auth/signInWithPassword", { email: email[p], password: "secret1" });
      token[p] = r.body.idToken as string;
    }
  });

  afterAll(async () => {
    await server?.stop();
  });

  it("allows exactly what each role may do", async () => {
    const deletes: (() => Promise<void>)[] = [];
    const lastDeletes: (() => Promise<void>)[] = [];
    for (const row of ROWS) {
      // Creates: everyone else first, so that the owner's create of a singleton meets an empty path.
      const order: Role[] = [...ROLES.filter((r) => r !== "owner"), "owner"];
      for (const role of order) {
        const who = player(row, role);
        const want = row.expect[role];
        if (want === ".....") continue;
        const db = dbFor(server.origin, who);
        const me = who ? uid[who] : "";
        const got: Record<Op, string> = { read: ".", list: ".", create: ".", update: ".", delete: "." };
        const path = fill(row.path);
        got.read = (await allowed(async () => (await getDoc(doc(db, path))).exists())) ? "y" : "n";
        const coll = path.split("/").slice(0, -1).join("/");
        got.list = (await allowed(async () => (await getDocs(collection(db, coll))).docs.some((d) => d.ref.path === path))) ? "y" : "n";
        const creator = role === "owner" && row.create.ownerIs ? row.create.ownerIs : who;
        const cdb = dbFor(server.origin, creator);
        const cme = creator ? uid[creator] : "";
        const cpath = fill(row.create.path, cme, role);
        got.create = (await allowed(() => setDoc(doc(cdb, cpath), fillData(row.create.data(cme), cme, creator ? ROLE_OF[creator] : "")))) ? "y" : "n";
        got.update = (await allowed(() => updateDoc(doc(db, path), fillData(row.update, me, "", role)))) ? "y" : "n";
        const dpath = row.deletePath?.[role]
          ? fill(row.deletePath[role]!)
          : /^(users|teachers|studentTeacherLinks|uvoCoinBalances)\/[^/]+$/.test(row.path)
            ? path
            : `${path}-del-${role}`;
        const record = async () => {
          got.delete = (await allowed(() => deleteDoc(doc(db, dpath)))) ? "y" : "n";
          results.push(`${row.name} ${role}: ${OPS.map((o) => got[o]).join("")}`);
          expected.push(`${row.name} ${role}: ${want}`);
        };
        (role === "owner" && dpath === path ? lastDeletes : deletes).push(record);
      }
    }
    for (const d of deletes) await d();
    for (const d of lastDeletes) await d();
    expect(results.sort()).toEqual(expected.sort());
  });

  it("allows exactly what each role may do with files", async () => {
    const got: string[] = [];
    const want: string[] = [];
    const fileAllowed = async (op: () => Promise<unknown>) => {
      try {
        await op();
        return "y";
      } catch (e) {
        const c = (e as { code?: string }).code;
        if (c === "storage/unauthorized" || c === "storage/unauthenticated") return "n";
        throw e;
      }
    };
    for (const row of FILE_ROWS) {
      const path = fill(row.path);
      const data = new Uint8Array(row.size).fill(3);
      const others = ROLES.filter((r) => r !== "owner");
      const storageOf = (role: Role) => getStorage(appFor(server.origin, player({ owner: "S" } as Row, role)));
      const results: Record<Role, string[]> = Object.fromEntries(ROLES.map((r) => [r, [".", ".", ".", "."]])) as Record<Role, string[]>;
      // Creates by the others meet an empty path; the owner then creates it for real.
      for (const role of others) results[role][1] = await fileAllowed(() => uploadBytes(ref(storageOf(role), path), data, { contentType: row.type }));
      results.owner[1] = await fileAllowed(() => uploadBytes(ref(storageOf("owner"), path), data, { contentType: row.type }));
      for (const role of ROLES) {
        results[role][0] = await fileAllowed(() => getMetadata(ref(storageOf(role), path)));
        results[role][2] = await fileAllowed(() => uploadBytes(ref(storageOf(role), path), data, { contentType: row.type }));
      }
      // Before each role's delete the owner puts the file back, so every attempt meets it.
      for (const role of ROLES) {
        await uploadBytes(ref(storageOf("owner"), path), new Uint8Array(10), { contentType: row.type });
        results[role][3] = await fileAllowed(() => deleteObject(ref(storageOf(role), path)));
      }
      for (const role of ROLES) {
        got.push(`${row.name} ${role}: ${results[role].join("")}`);
        want.push(`${row.name} ${role}: ${row.expect[role]}`);
      }
    }
    expect(got).toEqual(want);
  });

  it("hides the administrator-only feedback fields from everyone else", async () => {
    const path = `feedbackItems/f1`;
    const asStudent = (await getDoc(doc(dbFor(server.origin, "S"), path))).data()!;
    const asAdmin = (await getDoc(doc(dbFor(server.origin, "A"), path))).data()!;
    expect(asAdmin.actualSubmitterEmail).toBe("s@example.com");
    expect(asStudent).not.toHaveProperty("actualSubmitterEmail");
    expect(asStudent).not.toHaveProperty("actualSubmitterName");
    const listed = (await getDocs(collection(dbFor(server.origin, "O"), "feedbackItems/f1/comments"))).docs.map((d) => d.data());
    expect(listed.length).toBeGreaterThan(0);
    for (const c of listed) expect(c).not.toHaveProperty("actualCommenterEmail");
  });

  it("keeps the role as it was created", async () => {
    const db = dbFor(server.origin, "O");
    expect(await allowed(() => updateDoc(doc(db, `users/${uid.O}`), { role: "teacher" }))).toBe(false);
    expect(await allowed(() => setDoc(doc(db, `users/${uid.O}`), { role: "teacher" }, { merge: true }))).toBe(false);
    expect((await getDoc(doc(db, `users/${uid.O}`))).data()?.role).toBe("student");
  });
});
