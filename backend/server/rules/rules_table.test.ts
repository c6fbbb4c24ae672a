// The access rules as a table, against the real uvo-backend: every collection and file path × role ×
// {read, list, create, update, delete}, each expected allowed (y) or refused (n).
//
// The documents are seeded by a first run of the server with --insecure-allow-all (links and coin balances
// can be written by no client); the same data folder is then served with the rules on.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { initializeApp, type App } from "@/backend/sdk/app";
import {
  arrayUnion,
  collection,
  deleteDoc,
  increment,
  writeBatch,
  doc,
  getDoc,
  getDocs,
  getFirestore,
  query,
  serverTimestamp,
  setDoc,
  Timestamp,
  updateDoc,
  runTransaction,
  where,
  type Firestore,
} from "@/backend/sdk/firestore";
import { setTokenProvider } from "@/backend/sdk/internal/token";
import { deleteObject, getMetadata, getStorage, ref, uploadBytes } from "@/backend/sdk/storage";
import { backendMissing } from "@/backend/sdk/internal/test_server";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";
import { BACKEND_BINARY } from "@/backend/sdk/internal/test_server";
import { serverDatabaseArgs } from "@/backend/sdk/internal/test_database";
import { execFileSync } from "node:child_process";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

const ADMIN = "admin@uvo.local";
// People: S the student (owner of student rows), T S's teacher (owner of teacher rows), U a teacher of
// nobody, S2 another student of T, O a student without a teacher, A the administrator, B a student of T
// with no documents yet (creates its own), N a student who links during the single cases, plus the
// signed-out caller.
const PEOPLE = ["S", "T", "U", "S2", "O", "A", "B", "N"] as const;
type Person = (typeof PEOPLE)[number];
const ROLES = [
  "owner",
  "linkedTeacher",
  "unlinkedTeacher",
  "linkedStudent",
  "otherStudent",
  "admin",
  "signedOut",
] as const;
type Role = (typeof ROLES)[number];
type Op = "read" | "list" | "create" | "update" | "delete";
const OPS: Op[] = ["read", "list", "create", "update", "delete"];

const uid: Record<Person, string> = {} as Record<Person, string>;
const token: Record<Person, string> = {} as Record<Person, string>;
/** The administrator's token from before the address was verified. */
let unverifiedAdminToken = "";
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
    expect: {
      owner: "yyyyy",
      linkedTeacher: "yynyn",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "nnnnn",
      otherStudent: "nnnnn",
      admin: "yynnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "users/{uid}/songs/{songId}",
    owner: "S",
    path: "users/{S}/songs/song1",
    data: { title: "Song", artist: "A", status: "Learning" },
    create: { path: "users/{S}/songs/new-{role}", data: () => ({ title: "New", artist: "B", status: "To Learn" }) },
    update: { status: "Mastered" },
    // The administrator reads every student's songs but changes none.
    expect: {
      owner: "yyyyy",
      linkedTeacher: "yyyyy",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "nnnnn",
      otherStudent: "nnnnn",
      admin: "yynnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "users/{uid}/notes/{noteId} (shared)",
    owner: "S",
    path: "users/{S}/notes/shared",
    data: { title: "Lesson", isPrivate: false, authorUid: "{S}", studentUid: "{S}" },
    create: {
      path: "users/{S}/notes/new-{role}",
      data: (me) => ({ title: "N", isPrivate: false, authorUid: me, studentUid: "{S}" }),
    },
    update: { title: "Lesson 2" },
    expect: {
      owner: "yyyyy",
      linkedTeacher: "yyyyy",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "nnnnn",
      otherStudent: "nnnnn",
      admin: "nnnnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "users/{uid}/notes/{noteId} (private to its author)",
    owner: "S",
    path: "users/{S}/notes/private",
    data: { title: "Mine", isPrivate: true, authorUid: "{S}", studentUid: "{S}" },
    create: {
      path: "users/{S}/notes/newp-{role}",
      data: (me) => ({ title: "P", isPrivate: true, authorUid: me, studentUid: "{S}" }),
    },
    update: { title: "Mine 2" },
    expect: {
      owner: "yyyyy",
      linkedTeacher: "nnynn",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "nnnnn",
      otherStudent: "nnnnn",
      admin: "nnnnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "users/{uid}/notes/{noteId} (the linked teacher's private note)",
    owner: "S",
    path: "users/{S}/notes/teacher-private",
    data: { title: "Teacher's", isPrivate: true, authorUid: "{T}", studentUid: "{S}" },
    create: {
      path: "users/{S}/notes/newtp-{role}",
      data: (me) => ({ title: "P", isPrivate: true, authorUid: me, studentUid: "{S}" }),
    },
    update: { title: "Teacher's 2" },
    // The student owns the notebook but never sees, changes or deletes the teacher's private note.
    expect: {
      owner: "nnynn",
      linkedTeacher: "yyyyy",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "nnnnn",
      otherStudent: "nnnnn",
      admin: "nnnnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "users/{uid}/noteLabels/{labelId}",
    owner: "S",
    path: "users/{S}/noteLabels/l1",
    data: { name: "Homework" },
    create: { path: "users/{S}/noteLabels/new-{role}", data: () => ({ name: "Technique" }) },
    update: { name: "Warm Ups" },
    expect: {
      owner: "yyyyy",
      linkedTeacher: "yyyyy",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "nnnnn",
      otherStudent: "nnnnn",
      admin: "nnnnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "teachers/{uid}",
    owner: "T",
    path: "teachers/{T}",
    data: { name: "Tess", email: "t@example.com", teacherId: "UVO-TCHR-ABC123" },
    create: { path: "teachers/{B}", data: () => ({ name: "Bea", email: null }), ownerIs: "B" },
    update: { name: "Tess T." },
    // linkedTeacher is meaningless for a teacher's own documents. The owner's create is B's, a student's:
    // only a teacher writes a teacher entry.
    expect: {
      owner: "ynnyn",
      linkedTeacher: ".....",
      unlinkedTeacher: "ynnnn",
      linkedStudent: "ynnnn",
      otherStudent: "ynnnn",
      admin: "yynnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "studentTeacherLinks/{studentUid}",
    owner: "S",
    path: "studentTeacherLinks/{S}",
    data: { studentUid: "{S}", teacherUid: "{T}" },
    create: { path: "studentTeacherLinks/{O}", data: () => ({ studentUid: "{O}", teacherUid: "{U}" }), ownerIs: "O" },
    update: { studentName: "x" },
    deletePath: { linkedTeacher: "studentTeacherLinks/{S2}" },
    expect: {
      owner: "yynny",
      linkedTeacher: "yynny",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "nnnnn",
      otherStudent: "nnnnn",
      admin: "yynnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "uvoCoinBalances/{uid}",
    owner: "S",
    path: "uvoCoinBalances/{S}",
    data: { balance: 0, breakdown: {}, unlockedRewards: {}, coinHistory: [], ownerName: "Sam" },
    create: {
      path: "uvoCoinBalances/{B}",
      data: () => ({ balance: 0, breakdown: {}, unlockedRewards: {}, coinHistory: [], ownerName: "Bea" }),
      ownerIs: "B",
    },
    update: { balance: 1000 },
    expect: {
      owner: "yyyny",
      linkedTeacher: "nnnnn",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "nnnnn",
      otherStudent: "nnnnn",
      admin: "yynnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "activityLog/{entryId}",
    owner: "S",
    path: "activityLog/e1",
    data: {
      actorUid: "{S}",
      actorName: "Sam",
      actionType: "STUDENT_ADDED_SONG",
      details: {},
      targetStudentUid: "{S}",
      targetTeacherUid: "{T}",
    },
    create: {
      path: "activityLog/new-{role}",
      data: (me) => ({ actorUid: me, actorName: "Unknown User", actionType: "STUDENT_UPDATED_NOTE", details: {} }),
    },
    update: { actionType: "TEACHER_UNLINKED_STUDENT" },
    expect: {
      owner: "yyynn",
      linkedTeacher: "yyynn",
      unlinkedTeacher: "nnynn",
      linkedStudent: "nnynn",
      otherStudent: "nnynn",
      admin: "yyynn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "resources/{resourceId} (shared, approved)",
    owner: "T",
    path: "resources/shared",
    data: {
      title: "Scales",
      status: "approved",
      isPrivate: false,
      isArchived: false,
      submittedByUid: "{T}",
      submitterRole: "teacher",
    },
    create: {
      path: "resources/new-{role}",
      data: (me) => ({
        title: "R",
        status: "approved",
        isPrivate: true,
        isArchived: false,
        submittedByUid: me,
        submitterRole: "{roleOf}",
      }),
    },
    update: { isArchived: true },
    expect: {
      owner: "yyyyy",
      linkedTeacher: ".....",
      unlinkedTeacher: "yyyyy",
      linkedStudent: "yyynn",
      otherStudent: "yyynn",
      admin: "yyynn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "resources/{resourceId} (a student's private one)",
    owner: "S",
    path: "resources/private",
    data: {
      title: "Mine",
      status: "approved",
      isPrivate: true,
      isArchived: false,
      submittedByUid: "{S}",
      submitterRole: "student",
    },
    create: {
      path: "resources/newshared-{role}",
      data: (me) => ({
        title: "Share",
        status: "pending",
        isPrivate: false,
        isArchived: false,
        submittedByUid: me,
        submitterRole: "student",
      }),
    },
    update: { title: "Mine 2" },
    // Only a linked student may share a suggestion; a student deletes nothing.
    expect: {
      owner: "yyyyn",
      linkedTeacher: "nnnnn",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "nnynn",
      otherStudent: "nnnnn",
      admin: "nnnnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "feedbackItems/{itemId}",
    owner: "S",
    path: "feedbackItems/f1",
    data: {
      title: "Bug",
      status: "New",
      submitterUid: "{S}",
      upvotes: [],
      upvoteCount: 0,
      commentCount: 0,
      actualSubmitterName: "Sam",
      actualSubmitterEmail: "s@example.com",
    },
    create: {
      path: "feedbackItems/new-{role}",
      data: (me) => ({ title: "Idea", status: "New", submitterUid: me, upvotes: [], upvoteCount: 0, commentCount: 0 }),
    },
    // Each role writes a different status, so that no update is a repetition of the one before.
    update: { status: "Planned {role}" },
    expect: {
      owner: "yyyny",
      linkedTeacher: "yyynn",
      unlinkedTeacher: "yyynn",
      linkedStudent: "yyynn",
      otherStudent: "yyynn",
      admin: "yyyyy",
      signedOut: "nnnnn",
    },
  },
  {
    name: "feedbackItems/{itemId}/comments/{commentId}",
    owner: "S",
    path: "feedbackItems/f1/comments/c1",
    data: {
      commenterUid: "{S}",
      content: "Yes",
      isAdminComment: false,
      actualCommenterName: "Sam",
      actualCommenterEmail: "s@example.com",
    },
    create: {
      path: "feedbackItems/f1/comments/new-{role}",
      data: (me) => ({ commenterUid: me, content: "+1", isAdminComment: false }),
    },
    update: { content: "No" },
    expect: {
      owner: "yyynn",
      linkedTeacher: "yyynn",
      unlinkedTeacher: "yyynn",
      linkedStudent: "yyynn",
      otherStudent: "yyynn",
      admin: "yyynn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "newsItems/{itemId}",
    owner: "T",
    path: "newsItems/n1",
    data: { title: "Recital", content: "Friday", authorUid: "{T}" },
    create: { path: "newsItems/new-{role}", data: (me) => ({ title: "News", content: "x", authorUid: me }) },
    update: { title: "Recital!" },
    expect: {
      owner: "yyyyy",
      linkedTeacher: ".....",
      unlinkedTeacher: "nnynn",
      linkedStudent: "yynnn",
      otherStudent: "nnnnn",
      admin: "yynnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "teacherAvailability/{teacherUid}/slots/{slotId}",
    owner: "T",
    path: "teacherAvailability/{T}/slots/s1",
    data: {
      teacherUid: "{T}",
      startTime: "10:00",
      endTime: "11:00",
      isBooked: false,
      bookingStatus: "available",
      bookedByStudentUid: null,
    },
    create: {
      path: "teacherAvailability/{T}/slots/new-{role}",
      data: () => ({
        teacherUid: "{T}",
        startTime: "12:00",
        endTime: "13:00",
        isBooked: false,
        bookingStatus: "available",
      }),
    },
    // A booking request: what a linked student writes.
    update: {
      isBooked: true,
      bookingStatus: "pending_teacher_approval",
      bookedByStudentUid: "{me}",
      studentBookingNotes: "",
    },
    expect: {
      owner: "yyyyy",
      linkedTeacher: ".....",
      unlinkedTeacher: "nnnnn",
      linkedStudent: "yynyn",
      otherStudent: "nnnnn",
      admin: "yynnn",
      signedOut: "nnnnn",
    },
  },
  {
    name: "lessonPackages/{packageId}",
    owner: "T",
    path: "lessonPackages/p1",
    data: { teacherId: "{T}", packageName: "Monthly", lessonDuration: 30, lessonsPerMonth: 4, costPerLesson: 20 },
    create: {
      path: "lessonPackages/new-{role}",
      data: (me) => ({ teacherId: me, packageName: "P", lessonDuration: 30, lessonsPerMonth: 4, costPerLesson: 0 }),
    },
    update: { costPerLesson: 25 },
    expect: {
      owner: "yyyyy",
      linkedTeacher: ".....",
      unlinkedTeacher: "nnynn",
      linkedStudent: "yynnn",
      otherStudent: "nnnnn",
      admin: "yynnn",
      signedOut: "nnnnn",
    },
  },
];

/** Who plays a role for a row. */
function player(row: Row, role: Role): Person | null {
  const studentRow = row.owner === "S";
  switch (role) {
    case "owner":
      return row.owner;
    case "linkedTeacher":
      return studentRow ? "T" : null;
    case "unlinkedTeacher":
      return "U";
    case "linkedStudent":
      return studentRow ? "S2" : "S";
    case "otherStudent":
      return "O";
    case "admin":
      return "A";
    case "signedOut":
      return null;
  }
}

const ROLE_OF: Record<Person, string> = {
  S: "student",
  T: "teacher",
  U: "teacher",
  S2: "student",
  O: "student",
  A: "student",
  B: "student",
  N: "student",
};

function fill(text: string, me = "", role = ""): string {
  return text
    .replace(/\{(S2|S|T|U|O|A|B|N)\}/g, (_, p: Person) => uid[p])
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
    app = initializeApp(
      { apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: origin },
      `rules-${++appCount}`,
    );
    if (person) setTokenProvider(app, async () => token[person]);
    apps.set(key, app);
  }
  return app;
}

function dbFor(origin: string, person: Person | null): Firestore {
  return getFirestore(appFor(origin, person));
}

/** The documents the single cases below work on (written with the rules off). */
async function seedScenarios(db: Firestore) {
  const slotData = { teacherUid: uid.T, startTime: "09:00", endTime: "10:00" };
  await setDoc(doc(db, `teacherAvailability/${uid.T}/slots/free`), {
    ...slotData,
    isBooked: false,
    bookingStatus: "available",
    bookedByStudentUid: null,
  });
  await setDoc(doc(db, `teacherAvailability/${uid.T}/slots/heldByS2`), {
    ...slotData,
    isBooked: true,
    bookingStatus: "confirmed",
    bookedByStudentUid: uid.S2,
  });
  await setDoc(doc(db, `teacherAvailability/${uid.T}/slots/cancelled`), {
    ...slotData,
    isBooked: false,
    bookingStatus: "cancelled_by_teacher",
    bookedByStudentUid: uid.S2,
  });
  // A student's entry with a Teacher ID, as a squatter would have made it before.
  await setDoc(doc(db, `teachers/${uid.S2}`), { name: "Squatter", teacherId: "UVO-TCHR-FAKE1" });
  await setDoc(doc(db, `users/${uid.S}/notes/byStudent`), {
    title: "Mine",
    isPrivate: false,
    authorUid: uid.S,
    studentUid: uid.S,
  });
  await setDoc(doc(db, "resources/toShare"), {
    title: "Mine",
    status: "approved",
    isPrivate: true,
    isArchived: false,
    submittedByUid: uid.S,
    submitterRole: "student",
  });
  await setDoc(doc(db, "feedbackItems/f2"), {
    title: "Idea",
    status: "New",
    submitterUid: uid.S,
    upvotes: [],
    upvoteCount: 0,
    commentCount: 0,
  });
}

/** A commit sent as is (preconditions the SDK does not offer). */
async function rawCommit(p: Person, writes: unknown[]): Promise<void> {
  const r = await call(serverOrigin, "POST", "/v1/db/commit", { writes }, token[p]);
  if (r.status !== 200)
    throw Object.assign(new Error(JSON.stringify(r.body)), { code: (r.body.error as { code: string }).code });
}

let serverOrigin = "";

function unverifiedAdmin(): Firestore {
  const app = initializeApp(
    { apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: serverOrigin },
    `rules-unverified-${++appCount}`,
  );
  setTokenProvider(app, async () => unverifiedAdminToken);
  return getFirestore(app);
}

// File paths: R C U D per role ("list" does not apply to files).
const FILE_ROWS: { name: string; path: string; type: string; size: number; expect: Record<Role, string> }[] = [
  {
    name: "avatars/{uid}/profilePicture",
    path: "avatars/{S}/profilePicture",
    type: "image/png",
    size: 2_097_152,
    expect: {
      owner: "yyyy",
      linkedTeacher: "ynnn",
      unlinkedTeacher: "ynnn",
      linkedStudent: "ynnn",
      otherStudent: "ynnn",
      admin: "ynnn",
      signedOut: "nnnn",
    },
  },
  {
    name: "feedback_attachments/{uid}/{itemId}/{epochMillis}-{fileName}",
    path: "feedback_attachments/{S}/f1/1700000000000-notes.txt",
    type: "text/plain",
    size: 1000,
    expect: {
      owner: "yyyy",
      linkedTeacher: "ynnn",
      unlinkedTeacher: "ynnn",
      linkedStudent: "ynnn",
      otherStudent: "ynnn",
      admin: "ynny",
      signedOut: "nnnn",
    },
  },
];

// Resources awaiting review or already approved, and a lyric history longer than the cap, for the
// moderation and history cases.
async function seedModeration(db: Firestore) {
  const suggestion = (title: string) => ({
    title,
    description: "",
    labels: [],
    type: "link",
    url: "https://example.com/",
    status: "pending",
    isPrivate: false,
    isArchived: false,
    submittedByUid: uid.S,
    submittedByName: "S",
    submitterRole: "student",
  });
  for (const id of ["pending1", "pending2", "pending3"]) await setDoc(doc(db, `resources/${id}`), suggestion(id));
  await setDoc(doc(db, "resources/approvedS"), {
    ...suggestion("Approved"),
    status: "approved",
    approvedByUid: uid.T,
    approvedByName: "T",
    approvedAt: Timestamp.now(),
  });
  await setDoc(
    doc(db, `users/${uid.O}`),
    { ...profile("student", "O"), lyricSearchHistory: lyricEntries(60) },
    { merge: true },
  );
}

function lyricEntries(n: number) {
  return Array.from({ length: n }, (_, i) => ({
    songTitle: `Song ${i}`,
    artistName: "",
    lyrics: "la la",
    searchedAt: Timestamp.fromMillis(1_700_000_000_000 + i),
  }));
}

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
      if (p === "A") unverifiedAdminToken = r.body.idToken as string;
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
    await seedModeration(db);
    // The second link document S2 -> T doubles as the teacher's deletion subject.
    await setDoc(doc(db, `studentTeacherLinks/${uid.S2}`), { studentUid: uid.S2, teacherUid: uid.T });
    await seedScenarios(db);
    const seedDir = seeder.dataDir;
    const exited = new Promise((r) => seeder.process.once("exit", r));
    seeder.process.kill("SIGTERM");
    await exited;
    // The operator verifies the administrator's address; the server is told it in capitals.
    execFileSync(BACKEND_BINARY, ["users", "verify", ADMIN, "--data-dir", seedDir, ...serverDatabaseArgs(seedDir)]);
    server = await startBackend({}, ["--admin-email", ADMIN.toUpperCase()], seedDir);
    serverOrigin = server.origin;
    // Sign everyone in on the rules-on server (the accounts were made on the first run).
    for (const p of PEOPLE) {
      const r = await call(server.origin, "POST", "/v1/auth/signInWithPassword", {
        email: email[p],
        password: "secret1",
      });
      token[p] = r.body.idToken as string;
    }
  });

  afterAll(async () => {
    await server?.stop();
  });

  // Single cases the table cannot express: each is one attempt by one person, allowed (y) or refused (n).
  it("refuses each way one user could take another's data", async () => {
    const as = (p: Person) => dbFor(server.origin, p);
    const slot = (id: string) => `teacherAvailability/${uid.T}/slots/${id}`;
    const fn = async (p: Person, name: string, data: unknown) => {
      const r = await call(server.origin, "POST", `/v1/functions/europe-west1/${name}`, { data }, token[p]);
      if (r.status === 200) return true;
      const status = (r.body.error as { status?: string } | undefined)?.status;
      if (status === "PERMISSION_DENIED" || status === "NOT_FOUND" || status === "FAILED_PRECONDITION") return false;
      throw new Error(`${name}: ${r.status} ${JSON.stringify(r.body)}`);
    };
    const cases: [string, string, () => Promise<unknown>][] = [
      [
        "a student creates a teacher entry",
        "n",
        () => setDoc(doc(as("O"), `teachers/${uid.O}`), { name: "O", teacherId: "UVO-TCHR-SQUAT1" }),
      ],
      [
        "a teacher creates the own entry with a fresh Teacher ID",
        "y",
        () => setDoc(doc(as("U"), `teachers/${uid.U}`), { name: "U", teacherId: "UVO-TCHR-UUU1" }, { merge: true }),
      ],
      [
        "a teacher takes another teacher's Teacher ID",
        "n",
        () => setDoc(doc(as("U"), `teachers/${uid.U}`), { teacherId: "UVO-TCHR-ABC123" }, { merge: true }),
      ],
      [
        "a malformed Teacher ID",
        "n",
        () => setDoc(doc(as("U"), `teachers/${uid.U}`), { teacherId: "uvo-tchr-<b>" }, { merge: true }),
      ],
      [
        "linkToTeacher with the ID of an entry a student owns",
        "n",
        () => fn("O", "linkToTeacher", { teacherId: "UVO-TCHR-FAKE1" }),
      ],
      ["a teacher reads an unlinked student's profile", "n", () => getDoc(doc(as("T"), `users/${uid.N}`))],
      ["the student links to that teacher", "y", () => fn("N", "linkToTeacher", { teacherId: "UVO-TCHR-ABC123" })],
      [
        "at once the teacher reads the profile (a server write clears what the rules remembered)",
        "y",
        () => getDoc(doc(as("T"), `users/${uid.N}`)),
      ],
      [
        "delete and re-create the own profile with another role in one commit",
        "n",
        async () => {
          const b = writeBatch(as("O"));
          b.delete(doc(as("O"), `users/${uid.O}`));
          b.set(doc(as("O"), `users/${uid.O}`), profile("teacher", "O"));
          await b.commit();
        },
      ],
      ["delete the own profile", "y", () => deleteDoc(doc(as("O"), `users/${uid.O}`))],
      ["re-create it with another role", "n", () => setDoc(doc(as("O"), `users/${uid.O}`), profile("teacher", "O"))],
      [
        "re-create it with 5,000 lesson credits",
        "n",
        () => setDoc(doc(as("O"), `users/${uid.O}`), { ...profile("student", "O"), lessonsRemaining: 5000 }),
      ],
      [
        "re-create it with the first role",
        "y",
        () => setDoc(doc(as("O"), `users/${uid.O}`), { ...profile("student", "O"), lessonsRemaining: 0 }),
      ],
      [
        "a student sets the own credits to NaN",
        "n",
        () => updateDoc(doc(as("S"), `users/${uid.S}`), { lessonsRemaining: NaN }),
      ],
      [
        "a student raises the own credits",
        "n",
        () => updateDoc(doc(as("S"), `users/${uid.S}`), { lessonsRemaining: 999 }),
      ],
      [
        "a student spends a credit without requesting a slot",
        "n",
        () => updateDoc(doc(as("S"), `users/${uid.S}`), { lessonsRemaining: -1 }),
      ],
      [
        "the linked teacher adds credits",
        "y",
        () => updateDoc(doc(as("T"), `users/${uid.S}`), { lessonsRemaining: increment(4) }),
      ],
      [
        "a student changes the own feature flags",
        "n",
        () => updateDoc(doc(as("S"), `users/${uid.S}`), { "preferences.featureFlags.bookingEnabled": false }),
      ],
      [
        "a student assigns a package",
        "n",
        () => updateDoc(doc(as("S"), `users/${uid.S}`), { assignedPackage: { packageId: "p1" } }),
      ],
      [
        "the linked teacher changes the feature flags",
        "y",
        () => updateDoc(doc(as("T"), `users/${uid.S}`), { "preferences.featureFlags.packagesEnabled": false }),
      ],
      [
        "the linked teacher assigns a package",
        "y",
        () => updateDoc(doc(as("T"), `users/${uid.S}`), { assignedPackage: { packageId: "p1" } }),
      ],
      [
        "a student self-confirms a free slot",
        "n",
        () =>
          updateDoc(doc(as("S"), slot("free")), {
            isBooked: true,
            bookingStatus: "confirmed",
            bookedByStudentUid: uid.S,
          }),
      ],
      [
        "a student requests a free slot for another student",
        "n",
        () =>
          updateDoc(doc(as("S"), slot("free")), {
            isBooked: true,
            bookingStatus: "pending_teacher_approval",
            bookedByStudentUid: uid.S2,
          }),
      ],
      [
        "a student asks to cancel another student's lesson",
        "n",
        () => updateDoc(doc(as("S"), slot("heldByS2")), { bookingStatus: "pending_student_cancellation" }),
      ],
      [
        "a student releases another student's lesson",
        "n",
        () =>
          updateDoc(doc(as("S"), slot("heldByS2")), {
            isBooked: false,
            bookingStatus: "available",
            bookedByStudentUid: null,
          }),
      ],
      [
        "a student releases the own confirmed lesson",
        "n",
        () =>
          updateDoc(doc(as("S2"), slot("heldByS2")), {
            isBooked: false,
            bookingStatus: "available",
            bookedByStudentUid: null,
          }),
      ],
      [
        "a student takes a slot cancelled for someone else",
        "n",
        () =>
          updateDoc(doc(as("S"), slot("cancelled")), {
            isBooked: true,
            bookingStatus: "pending_teacher_approval",
            bookedByStudentUid: uid.S,
          }),
      ],
      [
        "a student asks to cancel the own lesson",
        "y",
        () =>
          updateDoc(doc(as("S2"), slot("heldByS2")), {
            bookingStatus: "pending_student_cancellation",
            cancellationRequestByStudentNote: "",
          }),
      ],
      [
        "the linked teacher edits a student's note and becomes its author",
        "y",
        () => updateDoc(doc(as("T"), `users/${uid.S}/notes/byStudent`), { title: "Edited", authorUid: uid.T }),
      ],
      [
        "the student edits it back and becomes its author",
        "y",
        () => updateDoc(doc(as("S"), `users/${uid.S}/notes/byStudent`), { title: "Mine", authorUid: uid.S }),
      ],
      [
        "an edit names a third person as author",
        "n",
        () => updateDoc(doc(as("T"), `users/${uid.S}/notes/byStudent`), { authorUid: uid.S2 }),
      ],
      [
        "a student shares a private resource as approved",
        "n",
        () => updateDoc(doc(as("S"), "resources/toShare"), { isPrivate: false }),
      ],
      [
        "a student shares a private resource for review",
        "y",
        () => updateDoc(doc(as("S"), "resources/toShare"), { isPrivate: false, status: "pending" }),
      ],
      [
        "create over another student's existing song (precondition)",
        "n",
        () =>
          rawCommit("O", [
            { op: "set", path: `users/${uid.S}/songs/song1`, data: {}, precondition: { exists: false } },
          ]),
      ],
      [
        "update another student's missing song",
        "n",
        () => rawCommit("O", [{ op: "update", path: `users/${uid.S}/songs/none`, fields: { a: 1 } }]),
      ],
      [
        "a vote counted twice",
        "n",
        () => updateDoc(doc(as("O"), "feedbackItems/f2"), { upvotes: [uid.O, uid.O], upvoteCount: 2 }),
      ],
      ["one own vote", "y", () => updateDoc(doc(as("O"), "feedbackItems/f2"), { upvotes: [uid.O], upvoteCount: 1 })],
      [
        "a comment count raised without a comment",
        "n",
        () => updateDoc(doc(as("O"), "feedbackItems/f2"), { commentCount: increment(1) }),
      ],
      [
        "a comment",
        "y",
        () =>
          setDoc(doc(as("O"), "feedbackItems/f2/comments/c1"), {
            commenterUid: uid.O,
            content: "+1",
            isAdminComment: false,
          }),
      ],
      [
        "the count raised with it",
        "y",
        () => updateDoc(doc(as("O"), "feedbackItems/f2"), { commentCount: increment(1) }),
      ],
      [
        "an activity entry under another name",
        "n",
        () =>
          setDoc(doc(as("S"), "activityLog/forged1"), {
            actorUid: uid.S,
            actorName: "Administrator",
            actionType: "STUDENT_ADDED_SONG",
            details: {},
          }),
      ],
      [
        "an activity entry aimed at another teacher",
        "n",
        () =>
          setDoc(doc(as("S"), "activityLog/forged2"), {
            actorUid: uid.S,
            actorName: "Sam",
            actionType: "STUDENT_ADDED_SONG",
            details: {},
            targetTeacherUid: uid.U,
          }),
      ],
      [
        "an activity entry for the own teacher",
        "y",
        () =>
          setDoc(doc(as("S"), "activityLog/own1"), {
            actorUid: uid.S,
            actorName: "Sam",
            actionType: "STUDENT_ADDED_SONG",
            details: {},
            targetStudentUid: uid.S,
            targetTeacherUid: uid.T,
          }),
      ],
      [
        "the administrator's address before verification lists teachers",
        "n",
        () => getDocs(collection(unverifiedAdmin(), "teachers")),
      ],
      ["after verification", "y", () => getDocs(collection(as("A"), "teachers"))],
    ];
    const got: string[] = [];
    const want: string[] = [];
    for (const [name, expected, attempt] of cases) {
      got.push(`${name}: ${(await allowed(attempt)) ? "y" : "n"}`);
      want.push(`${name}: ${expected}`);
    }
    expect(got).toEqual(want);
  });

  it("answers a forbidden write the same whether the document exists or not", async () => {
    const codes: string[] = [];
    for (const id of ["song1", "no-such-song"]) {
      for (const w of [
        { op: "set", path: `users/${uid.S}/songs/${id}`, data: {}, precondition: { exists: false } },
        { op: "update", path: `users/${uid.S}/songs/${id}`, fields: { a: 1 } },
        { op: "delete", path: `users/${uid.S}/songs/${id}`, precondition: { exists: true } },
      ]) {
        const r = await call(server.origin, "POST", "/v1/db/commit", { writes: [w] }, token.O);
        codes.push(`${w.op} ${id}: ${(r.body.error as { code: string } | undefined)?.code ?? "ok"}`);
      }
    }
    expect(codes).toEqual([
      "set song1: permission-denied",
      "update song1: permission-denied",
      "delete song1: permission-denied",
      "set no-such-song: permission-denied",
      "update no-such-song: permission-denied",
      "delete no-such-song: permission-denied",
    ]);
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
        got.list = (await allowed(async () =>
          (await getDocs(collection(db, coll))).docs.some((d) => d.ref.path === path),
        ))
          ? "y"
          : "n";
        const creator = role === "owner" && row.create.ownerIs ? row.create.ownerIs : who;
        const cdb = dbFor(server.origin, creator);
        const cme = creator ? uid[creator] : "";
        const cpath = fill(row.create.path, cme, role);
        got.create = (await allowed(() =>
          setDoc(doc(cdb, cpath), fillData(row.create.data(cme), cme, creator ? ROLE_OF[creator] : "")),
        ))
          ? "y"
          : "n";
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
      const results: Record<Role, string[]> = Object.fromEntries(ROLES.map((r) => [r, [".", ".", ".", "."]])) as Record<
        Role,
        string[]
      >;
      // Creates by the others meet an empty path; the owner then creates it for real.
      for (const role of others)
        results[role][1] = await fileAllowed(() =>
          uploadBytes(ref(storageOf(role), path), data, { contentType: row.type }),
        );
      results.owner[1] = await fileAllowed(() =>
        uploadBytes(ref(storageOf("owner"), path), data, { contentType: row.type }),
      );
      for (const role of ROLES) {
        results[role][0] = await fileAllowed(() => getMetadata(ref(storageOf(role), path)));
        results[role][2] = await fileAllowed(() =>
          uploadBytes(ref(storageOf(role), path), data, { contentType: row.type }),
        );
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
    const listed = (await getDocs(collection(dbFor(server.origin, "O"), "feedbackItems/f1/comments"))).docs.map((d) =>
      d.data(),
    );
    expect(listed.length).toBeGreaterThan(0);
    for (const c of listed) expect(c).not.toHaveProperty("actualCommenterEmail");
  });

  it("lets only a teacher approve, reject or delete a resource, and no student approve their own", async () => {
    const as = (p: Person) => dbFor(server.origin, p);
    const approval = (p: Person) => ({
      status: "approved",
      isArchived: false,
      approvedByUid: uid[p],
      approvedByName: p,
      approvedAt: serverTimestamp(),
    });
    const cases: [string, "y" | "n", () => Promise<unknown>][] = [
      [
        "the submitter approves their own suggestion",
        "n",
        () => updateDoc(doc(as("S"), "resources/pending1"), approval("S")),
      ],
      [
        "the submitter's edit sets the status to approved",
        "n",
        () => updateDoc(doc(as("S"), "resources/pending1"), { title: "Mine", status: "approved" }),
      ],
      [
        "the submitter rejects their own suggestion",
        "n",
        () => updateDoc(doc(as("S"), "resources/pending1"), { status: "rejected" }),
      ],
      ["the submitter deletes their own suggestion", "n", () => deleteDoc(doc(as("S"), "resources/pending1"))],
      ["another linked student approves it", "n", () => updateDoc(doc(as("S2"), "resources/pending1"), approval("S2"))],
      [
        "another linked student rejects it",
        "n",
        () => updateDoc(doc(as("S2"), "resources/pending1"), { status: "rejected" }),
      ],
      ["another linked student deletes an approved one", "n", () => deleteDoc(doc(as("S2"), "resources/approvedS"))],
      [
        "a student without a teacher deletes an approved one",
        "n",
        () => deleteDoc(doc(as("O"), "resources/approvedS")),
      ],
      [
        "the administrator (a student) approves",
        "n",
        () => updateDoc(doc(as("A"), "resources/pending1"), approval("A")),
      ],
      ["the administrator (a student) deletes", "n", () => deleteDoc(doc(as("A"), "resources/approvedS"))],
      [
        "the submitter names another approver",
        "n",
        () => updateDoc(doc(as("S"), "resources/approvedS"), { approvedByName: "Head Teacher" }),
      ],
      [
        "the submitter edits their suggestion's text",
        "y",
        () => updateDoc(doc(as("S"), "resources/pending1"), { title: "Better title" }),
      ],
      [
        "the submitter edits an approved one, keeping its approver",
        "y",
        () => updateDoc(doc(as("S"), "resources/approvedS"), { description: "More" }),
      ],
      ["the linked teacher approves", "y", () => updateDoc(doc(as("T"), "resources/pending1"), approval("T"))],
      [
        "a teacher of nobody approves (every teacher reviews)",
        "y",
        () => updateDoc(doc(as("U"), "resources/pending2"), approval("U")),
      ],
      ["a teacher rejects", "y", () => updateDoc(doc(as("T"), "resources/pending3"), { status: "rejected" })],
      ["a teacher deletes", "y", () => deleteDoc(doc(as("U"), "resources/pending3"))],
    ];
    const got: string[] = [];
    for (const [label, , op] of cases) got.push(`${label}: ${(await allowed(op)) ? "y" : "n"}`);
    expect(got).toEqual(cases.map(([label, want]) => `${label}: ${want}`));
    expect((await getDoc(doc(as("T"), "resources/pending1"))).data()).toMatchObject({
      status: "approved",
      approvedByUid: uid.T,
    });
  });

  it("keeps the lyric history at 50 entries at most", async () => {
    // O's profile was seeded with a history of 60 entries, as a profile from before the cap would hold.
    const mine = doc(dbFor(server.origin, "O"), `users/${uid.O}`);
    const cases: [string, "y" | "n", () => Promise<unknown>][] = [
      ["a history of 60: another field changes", "y", () => updateDoc(mine, { favouriteColour: "green" })],
      ["a history of 60 grows to 61", "n", () => updateDoc(mine, { lyricSearchHistory: lyricEntries(61) })],
      [
        "a history of 60 is cut to the newest 50",
        "y",
        () => updateDoc(mine, { lyricSearchHistory: lyricEntries(60).slice(-50) }),
      ],
      ["it grows past 50 again", "n", () => updateDoc(mine, { lyricSearchHistory: lyricEntries(51) })],
      ["it is replaced by another 50", "y", () => updateDoc(mine, { lyricSearchHistory: lyricEntries(50).reverse() })],
      [
        "someone else writes 3 entries to it",
        "n",
        () => updateDoc(doc(dbFor(server.origin, "S"), `users/${uid.O}`), { lyricSearchHistory: lyricEntries(3) }),
      ],
    ];
    const got: string[] = [];
    for (const [label, , op] of cases) got.push(`${label}: ${(await allowed(op)) ? "y" : "n"}`);
    expect(got).toEqual(cases.map(([label, want]) => `${label}: ${want}`));
  });

  it("keeps the role as it was created", async () => {
    const db = dbFor(server.origin, "O");
    expect(await allowed(() => updateDoc(doc(db, `users/${uid.O}`), { role: "teacher" }))).toBe(false);
    expect(await allowed(() => setDoc(doc(db, `users/${uid.O}`), { role: "teacher" }, { merge: true }))).toBe(false);
    expect((await getDoc(doc(db, `users/${uid.O}`))).data()?.role).toBe("student");
  });
  // Lesson credits move with slots: a student spends one only in the commit that requests a free slot of the
  // linked teacher (one credit per slot, ledger entries that only take), never raises them; the linked teacher
  // books, refunds and adds.
  it("ties a student's lesson credits to slot requests in the same commit", async () => {
    const as = (p: Person) => dbFor(server.origin, p);
    const slotPath = (id: string) => `teacherAvailability/${uid.T}/slots/${id}`;
    const slotFields = {
      teacherUid: uid.T,
      startTime: "15:00",
      endTime: "16:00",
      isBooked: false,
      bookingStatus: "available",
      bookedByStudentUid: null,
    };
    // B (a student of T) keeps its profile and link whatever the cases above did to S's.
    await setDoc(doc(as("B"), `users/${uid.B}`), profile("student", "B"), { merge: true });
    for (const id of ["c1", "c2", "c3", "c4", "c5", "c6"]) await setDoc(doc(as("T"), slotPath(id)), slotFields);
    const claim = { isBooked: true, bookingStatus: "pending_teacher_approval", studentBookingNotes: "" };
    const entry = (amountChange: number, id: string) => ({
      id,
      date: Timestamp.now(),
      description: "Lesson requested",
      amountChange,
      actorName: "S",
    });
    const request = async (
      p: Person,
      slots: string[],
      credit: Record<string, unknown> | null,
      profileOf: Person = p,
    ) => {
      const db = as(p);
      const b = writeBatch(db);
      for (const id of slots) b.update(doc(db, slotPath(id)), { ...claim, bookedByStudentUid: uid[p] });
      if (credit) b.update(doc(db, `users/${uid[profileOf]}`), credit);
      await b.commit();
    };
    const cases: [string, "y" | "n", () => Promise<unknown>][] = [
      [
        "a student requests a free slot and spends one credit with its entry",
        "y",
        () =>
          request("B", ["c1"], { lessonsRemaining: increment(-1), lessonCreditHistory: arrayUnion(entry(-1, "k0")) }),
      ],
      [
        "a student requests one slot and spends two credits",
        "n",
        () => request("B", ["c2"], { lessonsRemaining: increment(-2) }),
      ],
      [
        "a student requests two slots and spends two credits",
        "y",
        () =>
          request("B", ["c2", "c3"], {
            lessonsRemaining: increment(-2),
            lessonCreditHistory: arrayUnion(entry(-1, "k1"), entry(-1, "k2")),
          }),
      ],
      [
        "a student spends a credit on a slot already requested",
        "n",
        () => request("B", ["c1"], { lessonsRemaining: increment(-1) }),
      ],
      [
        "a student spends a credit on another student's request",
        "n",
        () => request("S2", ["c4"], { lessonsRemaining: increment(-1) }, "B"),
      ],
      [
        "a student requests a slot and writes a ledger entry that gives",
        "n",
        () =>
          request("B", ["c4"], { lessonsRemaining: increment(-1), lessonCreditHistory: arrayUnion(entry(5, "k3")) }),
      ],
      [
        "a student requests a slot and rewrites the ledger",
        "n",
        () => request("B", ["c4"], { lessonsRemaining: increment(-1), lessonCreditHistory: [entry(-1, "k4")] }),
      ],
      [
        "a student requests a slot and raises the own credits",
        "n",
        () => request("B", ["c4"], { lessonsRemaining: increment(3) }),
      ],
      ["a student requests a slot without credits (packages off)", "y", () => request("B", ["c4"], null)],
      ["a student without a teacher spends a credit", "n", () => request("O", [], { lessonsRemaining: increment(-1) })],
      [
        "a student confirms the own request",
        "n",
        () => updateDoc(doc(as("B"), slotPath("c1")), { bookingStatus: "confirmed" }),
      ],
      [
        "a student gives the own request back",
        "n",
        () =>
          updateDoc(doc(as("B"), slotPath("c1")), {
            isBooked: false,
            bookingStatus: "available",
            bookedByStudentUid: null,
          }),
      ],
      [
        "the linked teacher books a slot for the student and takes a credit",
        "y",
        async () => {
          const b = writeBatch(as("T"));
          b.update(doc(as("T"), slotPath("c5")), {
            isBooked: true,
            bookingStatus: "confirmed",
            bookedByStudentUid: uid.B,
          });
          b.update(doc(as("T"), `users/${uid.B}`), { lessonsRemaining: increment(-1) });
          await b.commit();
        },
      ],
      [
        "the linked teacher declines a request and refunds",
        "y",
        async () => {
          const b = writeBatch(as("T"));
          b.update(doc(as("T"), slotPath("c1")), { bookingStatus: "request_declined" });
          b.update(doc(as("T"), `users/${uid.B}`), {
            lessonsRemaining: increment(1),
            lessonCreditHistory: arrayUnion(entry(1, "r1")),
          });
          await b.commit();
        },
      ],
      [
        "a teacher of nobody refunds the student",
        "n",
        () => updateDoc(doc(as("U"), `users/${uid.B}`), { lessonsRemaining: increment(1) }),
      ],
      [
        "a teacher of nobody adds a slot under the teacher",
        "n",
        () => setDoc(doc(as("U"), slotPath("byU")), { ...slotFields, teacherUid: uid.U }),
      ],
      ["a teacher of nobody deletes the teacher's slot", "n", () => deleteDoc(doc(as("U"), slotPath("c6")))],
      [
        "the teacher moves the own slot to another teacher",
        "n",
        () => updateDoc(doc(as("T"), slotPath("c6")), { teacherUid: uid.U }),
      ],
    ];
    const got: string[] = [];
    for (const [label, , op] of cases) got.push(`${label}: ${(await allowed(op)) ? "y" : "n"}`);
    expect(got).toEqual(cases.map(([label, want]) => `${label}: ${want}`));
  });
  it("lets the student who loses a race for a slot see it taken instead of a refusal", async () => {
    const as = (p: Person) => dbFor(server.origin, p);
    const slotPath = `teacherAvailability/${uid.T}/slots/race1`;
    await setDoc(doc(as("T"), slotPath), {
      teacherUid: uid.T,
      startTime: "18:00",
      endTime: "19:00",
      isBooked: false,
      bookingStatus: "available",
      bookedByStudentUid: null,
    });
    for (const p of ["B", "N"] as Person[])
      await setDoc(doc(as(p), `users/${uid[p]}`), profile("student", p), { merge: true });
    let bothRead!: () => void;
    const gate = new Promise<void>((r) => (bothRead = r));
    let reads = 0;
    const attempt = (p: Person) =>
      runTransaction(as(p), async (tx) => {
        const snap = await tx.get(doc(as(p), slotPath));
        if (++reads === 2) bothRead();
        await gate; // both first attempts read the free slot before either commits
        const data = snap.data() as { bookingStatus: string };
        if (data.bookingStatus !== "available") return "taken";
        tx.update(doc(as(p), slotPath), {
          isBooked: true,
          bookingStatus: "pending_teacher_approval",
          bookedByStudentUid: uid[p],
          studentBookingNotes: "",
        });
        tx.update(doc(as(p), `users/${uid[p]}`), { lessonsRemaining: increment(-1) });
        return "requested";
      });
    const outcomes = await Promise.all([attempt("B"), attempt("N")]);
    expect(outcomes.sort()).toEqual(["requested", "taken"]);
  });
  it("lets only the author write news items and only the author's linked students read them", async () => {
    const as = (p: Person) => dbFor(server.origin, p);
    const item = (p: Person) => doc(as(p), "newsItems/byT");
    const news = {
      title: "Recital",
      content: "Friday",
      itemDate: Timestamp.fromDate(new Date(2026, 5, 1)),
      authorName: "Tess",
    };
    const cases: [string, "y" | "n", () => Promise<unknown>][] = [
      [
        "the teacher adds an own item",
        "y",
        () =>
          setDoc(item("T"), { ...news, authorUid: uid.T, createdAt: serverTimestamp(), updatedAt: serverTimestamp() }),
      ],
      [
        "a teacher adds an item in another teacher's name",
        "n",
        () => setDoc(doc(as("U"), "newsItems/forged"), { ...news, authorUid: uid.T }),
      ],
      [
        "a linked student adds an item",
        "n",
        () => setDoc(doc(as("S"), "newsItems/byS"), { ...news, authorUid: uid.S }),
      ],
      [
        "the teacher edits it",
        "y",
        () => updateDoc(item("T"), { title: "Recital moved", updatedAt: serverTimestamp() }),
      ],
      [
        "the teacher's edit rewrites its creation time",
        "n",
        () => updateDoc(item("T"), { createdAt: serverTimestamp() }),
      ],
      ["the teacher hands it to another author", "n", () => updateDoc(item("T"), { authorUid: uid.U })],
      ["another teacher edits it", "n", () => updateDoc(item("U"), { title: "Mine now" })],
      ["another teacher deletes it", "n", () => deleteDoc(item("U"))],
      // N linked to T in the single cases above (the table unlinks S and S2).
      ["a linked student reads it", "y", () => getDoc(item("N"))],
      ["a student of no teacher reads it", "n", () => getDoc(item("O"))],
      ["a teacher of nobody reads it", "n", () => getDoc(item("U"))],
      ["a linked student edits it", "n", () => updateDoc(item("N"), { title: "Hi" })],
      ["a linked student deletes it", "n", () => deleteDoc(item("N"))],
      ["the teacher deletes it", "y", () => deleteDoc(item("T"))],
    ];
    const got: string[] = [];
    for (const [label, , op] of cases) got.push(`${label}: ${(await allowed(op)) ? "y" : "n"}`);
    expect(got).toEqual(cases.map(([label, want]) => `${label}: ${want}`));
    // A query by the author's uid yields the items to the linked students only.
    const byT = (p: Person) => getDocs(query(collection(as(p), "newsItems"), where("authorUid", "==", uid.T)));
    expect((await byT("N")).size).toBeGreaterThan(0);
    expect((await byT("O")).size).toBe(0);
    expect((await byT("U")).size).toBe(0);
  });

  // The student's profile as the Student Profile screen writes it: the linked teacher T sets details, goals,
  // feature flags, package and credits of B (T's student, whose link the table leaves alone); a teacher of
  // nobody (U) and another student (S2) set none of them.
  it("lets only the linked teacher set a student's details, goals, flags, package and credits", async () => {
    const as = (p: Person) => doc(dbFor(server.origin, p), `users/${uid.B}`);
    await setDoc(as("B"), profile("student", "Bea"), { merge: true });
    const entry = (n: number) => ({
      id: `e${n}`,
      date: Timestamp.now(),
      description: "Extra lessons added by Teacher (T)",
      amountChange: n,
      actorName: "T",
    });
    const writes: [string, Record<string, unknown>][] = [
      ["details", { firstName: "Sam", lastName: "Lee", displayName: "Sam Lee", favouriteSongs: "Yesterday" }],
      ["goals", { goals: [{ id: "1", title: "Scales", content: "", isArchived: false }] }],
      ["feature flags", { "preferences.featureFlags": { bookingEnabled: false, packagesEnabled: true } }],
      ["package", { assignedPackage: { packageId: "p9", packageName: "Std", lessonsPerMonth: 4 } }],
      ["package removed", { assignedPackage: null }],
      ["credits by hand", { lessonsRemaining: increment(2), lessonCreditHistory: arrayUnion(entry(2)) }],
    ];
    const who: [Person, "y" | "n"][] = [
      ["T", "y"],
      ["U", "n"],
      ["S2", "n"],
    ];
    const cases = who.flatMap(([p, want]) =>
      writes.map(([label, data]) => [`${p} ${label}`, want, () => updateDoc(as(p), data)] as const),
    );
    const got: string[] = [];
    for (const [label, , op] of cases) got.push(`${label}: ${(await allowed(op)) ? "y" : "n"}`);
    expect(got).toEqual(cases.map(([label, want]) => `${label}: ${want}`));
  });
});
