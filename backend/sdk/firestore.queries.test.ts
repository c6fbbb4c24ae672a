// Every query shape the screens run, against the real server, once and live.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { initializeApp } from "./app";
import {
  Timestamp,
  collection,
  doc,
  getCountFromServer,
  getDocs,
  getFirestore,
  limit,
  onSnapshot,
  orderBy,
  query,
  setWebSocketImplementation,
  terminate,
  where,
  writeBatch,
  type DocumentData,
  type Firestore,
  type Query,
  type QuerySnapshot,
} from "./firestore";
import { backendMissing, startServer, type RunningServer } from "./internal/test_server";

// Real processes on a shared machine: generous limits (these are not performance assertions).
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

const T = (n: number) => Timestamp.fromMillis(n * 1000);
const day = (n: number) => Timestamp.fromDate(new Date(2026, 0, n));

const fixtures: Record<string, DocumentData> = {
  "users/u1": { role: "teacher" },
  "users/u2": { role: "student" },
  "users/u3": { role: "student" },
  "studentTeacherLinks/s1": { teacherUid: "t1", studentUid: "s1" },
  "studentTeacherLinks/s2": { teacherUid: "t2", studentUid: "s2" },
  "studentTeacherLinks/s3": { teacherUid: "t1", studentUid: "s3" },
  "users/u2/songs/a": { title: "A", updatedAt: T(1) },
  "users/u2/songs/b": { title: "B", updatedAt: T(3) },
  "users/u2/songs/c": { title: "C", updatedAt: T(2) },
  "users/u2/songs/d": { title: "D", updatedAt: T(4) },
  "users/u2/notes/n1": { updatedAt: T(5) },
  "users/u2/notes/n2": { updatedAt: T(6) },
  "users/u2/noteLabels/l1": { name: "Warm Ups" },
  "users/u2/noteLabels/l2": { name: "Homework" },
  "users/u2/noteLabels/l3": { name: "Technique" },
  "resources/r1": { status: "approved", isArchived: false, isPrivate: false, submittedAt: T(1), submittedByUid: "s1" },
  "resources/r2": { status: "approved", isArchived: false, isPrivate: false, submittedAt: T(3), submittedByUid: "t1" },
  "resources/r3": { status: "approved", isArchived: true, isPrivate: false, submittedAt: T(2), submittedByUid: "t1" },
  "resources/r4": { status: "approved", isArchived: false, isPrivate: true, submittedAt: T(4), submittedByUid: "s1" },
  "resources/r5": { status: "pending", isArchived: false, isPrivate: false, submittedAt: T(5), submittedByUid: "s1" },
  "resources/r6": { status: "pending", isArchived: false, isPrivate: false, submittedAt: T(0), submittedByUid: "s2" },
  "feedbackItems/fb1": { createdAt: T(1), upvoteCount: 2 },
  "feedbackItems/fb2": { createdAt: T(2), upvoteCount: 0 },
  "feedbackItems/fb3": { createdAt: T(3), upvoteCount: 2 },
  "feedbackItems/fb1/comments/c1": { timestamp: T(2) },
  "feedbackItems/fb1/comments/c2": { timestamp: T(1) },
  "newsItems/n1": { authorUid: "t1", itemDate: T(1) },
  "newsItems/n2": { authorUid: "t1", itemDate: T(3) },
  "newsItems/n3": { authorUid: "t2", itemDate: T(2) },
  "newsItems/n4": { authorUid: "t1", itemDate: T(2) },
  "lessonPackages/p1": { teacherId: "t1", createdAt: T(1), packageName: "B" },
  "lessonPackages/p2": { teacherId: "t1", createdAt: T(2), packageName: "A" },
  "lessonPackages/p3": { teacherId: "t2", createdAt: T(3), packageName: "C" },
  "activityLog/a1": { actorUid: "s1", actionType: "STUDENT_ADDED_SONG", targetTeacherUid: "t1", timestamp: T(1) },
  "activityLog/a2": { actorUid: "t1", actionType: "TEACHER_ADDED_NOTE", targetStudentUid: "s1", timestamp: T(2) },
  "activityLog/a3": { actorUid: "s1", actionType: "STUDENT_ADDED_NOTE", targetTeacherUid: "t1", timestamp: T(3) },
  "activityLog/a4": { actorUid: "s2", actionType: "STUDENT_ADDED_SONG", targetTeacherUid: "t2", timestamp: T(4) },
  "teacherAvailability/t1/slots/sl1": {
    date: day(1),
    startTime: "10:00",
    isBooked: false,
    bookingStatus: "available",
    bookedByStudentUid: null,
  },
  "teacherAvailability/t1/slots/sl2": {
    date: day(2),
    startTime: "09:00",
    isBooked: true,
    bookingStatus: "confirmed",
    bookedByStudentUid: "s1",
  },
  "teacherAvailability/t1/slots/sl3": {
    date: day(2),
    startTime: "08:00",
    isBooked: false,
    bookingStatus: "available",
    bookedByStudentUid: null,
  },
  "teacherAvailability/t1/slots/sl4": {
    date: day(2),
    startTime: "11:00",
    isBooked: true,
    bookingStatus: "pending_teacher_approval",
    bookedByStudentUid: "s1",
  },
  "teacherAvailability/t1/slots/sl5": {
    date: day(3),
    startTime: "10:00",
    isBooked: true,
    bookingStatus: "cancelled_by_student",
    bookedByStudentUid: "s1",
  },
  "teacherAvailability/t1/slots/sl6": {
    date: day(1),
    startTime: "09:00",
    isBooked: true,
    bookingStatus: "confirmed",
    bookedByStudentUid: "s2",
  },
  "teacherAvailability/t2/slots/other": {
    date: day(2),
    startTime: "08:00",
    isBooked: false,
    bookingStatus: "available",
    bookedByStudentUid: null,
  },
};

type Case = [name: string, build: (db: Firestore) => Query<DocumentData>, expected: string[]];

const slots = (db: Firestore) => collection(db, "teacherAvailability", "t1", "slots");
const cases: Case[] = [
  ["users by role teacher", (db) => query(collection(db, "users"), where("role", "==", "teacher")), ["u1"]],
  ["users by role student", (db) => query(collection(db, "users"), where("role", "==", "student")), ["u2", "u3"]],
  [
    "links of a teacher",
    (db) => query(collection(db, "studentTeacherLinks"), where("teacherUid", "==", "t1")),
    ["s1", "s3"],
  ],
  [
    "songs by updatedAt desc",
    (db) => query(collection(db, "users/u2/songs"), orderBy("updatedAt", "desc")),
    ["d", "b", "c", "a"],
  ],
  [
    "songs by updatedAt desc, limit 3",
    (db) => query(collection(db, "users/u2/songs"), orderBy("updatedAt", "desc"), limit(3)),
    ["d", "b", "c"],
  ],
  ["songs unordered", (db) => collection(db, "users/u2/songs"), ["a", "b", "c", "d"]],
  [
    "notes by updatedAt desc",
    (db) => query(collection(db, "users/u2/notes"), orderBy("updatedAt", "desc")),
    ["n2", "n1"],
  ],
  ["labels by name", (db) => query(collection(db, "users/u2/noteLabels"), orderBy("name", "asc")), ["l2", "l3", "l1"]],
  [
    "approved shared resources",
    (db) =>
      query(
        collection(db, "resources"),
        where("status", "==", "approved"),
        where("isArchived", "==", false),
        where("isPrivate", "==", false),
        orderBy("submittedAt", "desc"),
      ),
    ["r2", "r1"],
  ],
  [
    "own private resources",
    (db) =>
      query(
        collection(db, "resources"),
        where("submittedByUid", "==", "s1"),
        where("isPrivate", "==", true),
        where("isArchived", "==", false),
        orderBy("submittedAt", "desc"),
      ),
    ["r4"],
  ],
  [
    "pending resources",
    (db) => query(collection(db, "resources"), where("status", "==", "pending"), orderBy("submittedAt", "desc")),
    ["r5", "r6"],
  ],
  [
    "feedback by createdAt desc",
    (db) => query(collection(db, "feedbackItems"), orderBy("createdAt", "desc")),
    ["fb3", "fb2", "fb1"],
  ],
  [
    "feedback by votes then createdAt",
    (db) => query(collection(db, "feedbackItems"), orderBy("upvoteCount", "desc"), orderBy("createdAt", "desc")),
    ["fb3", "fb1", "fb2"],
  ],
  [
    "comments by timestamp",
    (db) => query(collection(db, "feedbackItems/fb1/comments"), orderBy("timestamp", "asc")),
    ["c2", "c1"],
  ],
  [
    "news of a teacher",
    (db) => query(collection(db, "newsItems"), where("authorUid", "==", "t1"), orderBy("itemDate", "desc")),
    ["n2", "n4", "n1"],
  ],
  [
    "news of a teacher, limit 2",
    (db) => query(collection(db, "newsItems"), where("authorUid", "==", "t1"), orderBy("itemDate", "desc"), limit(2)),
    ["n2", "n4"],
  ],
  [
    "packages by createdAt desc",
    (db) => query(collection(db, "lessonPackages"), where("teacherId", "==", "t1"), orderBy("createdAt", "desc")),
    ["p2", "p1"],
  ],
  [
    "packages by name",
    (db) => query(collection(db, "lessonPackages"), where("teacherId", "==", "t1"), orderBy("packageName", "asc")),
    ["p2", "p1"],
  ],
  [
    "activity about a student",
    (db) =>
      query(
        collection(db, "activityLog"),
        where("targetStudentUid", "==", "s1"),
        orderBy("timestamp", "desc"),
        limit(10),
      ),
    ["a2"],
  ],
  [
    "activity of an actor",
    (db) =>
      query(collection(db, "activityLog"), where("actorUid", "==", "s1"), orderBy("timestamp", "desc"), limit(10)),
    ["a3", "a1"],
  ],
  [
    "activity for a teacher, newest first",
    (db) =>
      query(
        collection(db, "activityLog"),
        where("targetTeacherUid", "==", "t1"),
        orderBy("timestamp", "desc"),
        limit(50),
      ),
    ["a3", "a1"],
  ],
  [
    "activity for a teacher, oldest first",
    (db) =>
      query(
        collection(db, "activityLog"),
        where("targetTeacherUid", "==", "t1"),
        orderBy("timestamp", "asc"),
        limit(50),
      ),
    ["a1", "a3"],
  ],
  [
    "all activity, newest first",
    (db) => query(collection(db, "activityLog"), orderBy("timestamp", "desc"), limit(50)),
    ["a4", "a3", "a2", "a1"],
  ],
  [
    "activity of an actor, oldest first",
    (db) => query(collection(db, "activityLog"), where("actorUid", "==", "s1"), orderBy("timestamp", "asc"), limit(50)),
    ["a1", "a3"],
  ],
  [
    "activity of a kind",
    (db) =>
      query(
        collection(db, "activityLog"),
        where("actionType", "==", "STUDENT_ADDED_SONG"),
        orderBy("timestamp", "desc"),
        limit(50),
      ),
    ["a4", "a1"],
  ],
  [
    "activity of an actor and a kind",
    (db) =>
      query(
        collection(db, "activityLog"),
        where("actorUid", "==", "s1"),
        where("actionType", "==", "STUDENT_ADDED_SONG"),
        orderBy("timestamp", "desc"),
        limit(50),
      ),
    ["a1"],
  ],
  ["slots from a day", (db) => query(slots(db), where("date", ">=", day(2))), ["sl2", "sl3", "sl4", "sl5"]],
  [
    "slots of a day by start",
    (db) => query(slots(db), where("date", "==", day(2)), orderBy("startTime")),
    ["sl3", "sl2", "sl4"],
  ],
  [
    "free slots from a day",
    (db) =>
      query(
        slots(db),
        where("isBooked", "==", false),
        where("bookingStatus", "==", "available"),
        where("date", ">=", day(1)),
      ),
    ["sl1", "sl3"],
  ],
  [
    "free slots of a day by start",
    (db) =>
      query(
        slots(db),
        where("date", "==", day(2)),
        where("isBooked", "==", false),
        where("bookingStatus", "==", "available"),
        orderBy("startTime"),
      ),
    ["sl3"],
  ],
  [
    "a free slot at a time",
    (db) =>
      query(
        slots(db),
        where("date", "==", day(2)),
        where("startTime", "==", "08:00"),
        where("isBooked", "==", false),
        where("bookingStatus", "==", "available"),
      ),
    ["sl3"],
  ],
  [
    "a student's coming slots",
    (db) =>
      query(
        slots(db),
        where("bookedByStudentUid", "==", "s1"),
        where("date", ">=", day(2)),
        orderBy("date"),
        orderBy("startTime"),
      ),
    ["sl2", "sl4", "sl5"],
  ],
  [
    "a student's past lessons",
    (db) =>
      query(
        slots(db),
        where("bookedByStudentUid", "==", "s1"),
        where("bookingStatus", "in", ["confirmed", "cancelled_by_student"]),
        where("date", "<", day(4)),
        orderBy("date", "desc"),
      ),
    ["sl5", "sl2"],
  ],
  [
    "a student's slots to cancel",
    (db) =>
      query(
        slots(db),
        where("bookedByStudentUid", "==", "s1"),
        where("date", ">=", day(2)),
        where("bookingStatus", "in", ["pending_teacher_approval", "confirmed"]),
      ),
    ["sl2", "sl4"],
  ],
  [
    "requests waiting for the teacher",
    (db) =>
      query(slots(db), where("bookingStatus", "==", "pending_teacher_approval"), orderBy("date"), orderBy("startTime")),
    ["sl4"],
  ],
  [
    "planner",
    (db) =>
      query(
        slots(db),
        where("date", ">=", day(1)),
        where("date", "<=", day(2)),
        where("isBooked", "==", true),
        where("bookingStatus", "==", "confirmed"),
        orderBy("date"),
        orderBy("startTime"),
      ),
    ["sl6", "sl2"],
  ],
  [
    "planner for one student",
    (db) =>
      query(
        slots(db),
        where("date", ">=", day(1)),
        where("date", "<=", day(2)),
        where("isBooked", "==", true),
        where("bookingStatus", "==", "confirmed"),
        where("bookedByStudentUid", "==", "s1"),
        orderBy("date"),
        orderBy("startTime"),
      ),
    ["sl2"],
  ],
];

describe.skipIf(backendMissing)("the screens' queries", () => {
  let server: RunningServer;
  let db: Firestore;
  beforeAll(async () => {
    setWebSocketImplementation(WebSocket as never);
    server = await startServer();
    db = getFirestore(
      initializeApp({ apiKey: "q", authDomain: "x", projectId: "uvo", backendOrigin: server.origin }, "queries"),
    );
    const batch = writeBatch(db);
    for (const [path, data] of Object.entries(fixtures)) batch.set(doc(db, path), data);
    await batch.commit();
  });
  afterAll(async () => {
    if (db) await terminate(db);
    await server?.stop();
    server?.cleanup();
  });

  it.each(cases)("%s, run once", async (_name, build, expected) => {
    expect((await getDocs(build(db))).docs.map((d) => d.id)).toEqual(expected);
  });

  it.each(cases)("%s, live", async (_name, build, expected) => {
    const snap = await new Promise<QuerySnapshot<DocumentData>>((resolve, reject) => {
      const stop = onSnapshot(
        build(db),
        (s: QuerySnapshot<DocumentData>) => {
          stop();
          resolve(s);
        },
        reject,
      );
    });
    expect(snap.docs.map((d) => d.id)).toEqual(expected);
  });

  it("counts a submitter's resources", async () => {
    expect(
      (await getCountFromServer(query(collection(db, "resources"), where("submittedByUid", "==", "s1")))).data().count,
    ).toBe(3);
  });

  it.each([
    [
      "an equality and an ordering on another field",
      (d: Firestore) => query(collection(d, "songs"), where("status", "==", "Mastered"), orderBy("title")),
    ],
    ["two orderings", (d: Firestore) => query(collection(d, "resources"), orderBy("title"), orderBy("submittedAt"))],
    [
      "an array-contains with an ordering",
      (d: Firestore) =>
        query(collection(d, "resources"), where("labels", "array-contains", "x"), orderBy("submittedAt")),
    ],
  ])("a query on %s without a declared index fails with a link", async (_name, build) => {
    await expect(getDocs(build(db))).rejects.toMatchObject({
      code: "failed-precondition",
      message: expect.stringMatching(/Visit http:\/\/127\.0\.0\.1:\d+\/\S+/),
    });
  });
});
