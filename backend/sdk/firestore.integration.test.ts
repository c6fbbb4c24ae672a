// The database client against the real uvo-backend on loopback.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { initializeApp, type App } from "./app";
import {
  Timestamp,
  addDoc,
  arrayRemove,
  arrayUnion,
  collection,
  deleteDoc,
  deleteField,
  doc,
  getCountFromServer,
  getDoc,
  getDocs,
  increment,
  limit,
  onSnapshot,
  orderBy,
  query,
  runTransaction,
  serverTimestamp,
  setDoc,
  setWebSocketImplementation,
  terminate,
  updateDoc,
  where,
  writeBatch,
  getFirestore,
  type DocumentData,
  type Firestore,
  type QuerySnapshot,
  type DocumentSnapshot,
  type Query,
} from "./firestore";
import { backendMissing, startServer, type RunningServer } from "./internal/test_server";

// Real processes on a shared machine: generous limits (these are not performance assertions).
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

let server: RunningServer;
let appCount = 0;
const opened: Firestore[] = [];

function client(origin = server.origin): Firestore {
  const app: App = initializeApp(
    { apiKey: "test", authDomain: "127.0.0.1", projectId: "uvo", backendOrigin: origin },
    `client-${++appCount}`,
  );
  const db = getFirestore(app);
  opened.push(db);
  return db;
}

/** Collects a listener's snapshots; `until` waits for one that passes the check. */
function record<S>(subscribe: (next: (s: S) => void, error: (e: Error) => void) => () => void) {
  const seen: S[] = [];
  const waiters: { check: (s: S) => boolean; resolve: (s: S) => void }[] = [];
  let failure: Error | null = null;
  const errorWaiters: ((e: Error) => void)[] = [];
  const stop = subscribe(
    (s) => {
      seen.push(s);
      for (const w of [...waiters]) {
        if (w.check(s)) {
          waiters.splice(waiters.indexOf(w), 1);
          w.resolve(s);
        }
      }
    },
    (e) => {
      failure = e;
      errorWaiters.forEach((w) => w(e));
    },
  );
  return {
    seen,
    stop,
    until(check: (s: S) => boolean): Promise<S> {
      const hit = seen.find(check);
      if (hit) return Promise.resolve(hit);
      return new Promise((resolve) => waiters.push({ check, resolve }));
    },
    error(): Promise<Error> {
      return failure ? Promise.resolve(failure) : new Promise((resolve) => errorWaiters.push(resolve));
    },
  };
}

const ids = (s: QuerySnapshot<DocumentData>) => s.docs.map((d) => d.id);

describe.skipIf(backendMissing)("database client against uvo-backend", () => {
  beforeAll(async () => {
    setWebSocketImplementation(WebSocket as never);
    server = await startServer();
  });
  afterAll(async () => {
    for (const db of opened) await terminate(db);
    await server?.stop();
    server?.cleanup();
  });

  describe("writes and field transforms", () => {
    type Case = {
      name: string;
      start?: DocumentData;
      act: (ref: ReturnType<typeof doc>) => Promise<void>;
      expect: (d: DocumentData | undefined) => void;
    };
    const cases: Case[] = [
      {
        name: "set replaces the document",
        start: { a: 1, b: 2 },
        act: (r) => setDoc(r, { c: 3 }),
        expect: (d) => expect(d).toEqual({ c: 3 }),
      },
      {
        name: "set with merge keeps other fields and merges maps",
        start: { a: 1, m: { x: 1, y: 2 } },
        act: (r) => setDoc(r, { m: { y: 5 }, b: true }, { merge: true }),
        expect: (d) => expect(d).toEqual({ a: 1, b: true, m: { x: 1, y: 5 } }),
      },
      {
        name: "set with mergeFields touches only those fields",
        start: { a: 1, b: 1 },
        act: (r) => setDoc(r, { a: 9, b: 9 }, { mergeFields: ["b"] }),
        expect: (d) => expect(d).toEqual({ a: 1, b: 9 }),
      },
      {
        name: "update by dotted field path leaves siblings",
        start: { preferences: { theme: "orange", showOnLeaderboard: false } },
        act: (r) => updateDoc(r, { "preferences.theme": "blue" }),
        expect: (d) => expect(d).toEqual({ preferences: { theme: "blue", showOnLeaderboard: false } }),
      },
      {
        name: "update in the variadic form",
        start: { a: 1 },
        act: (r) => updateDoc(r, "a", 2, "b.c", "x"),
        expect: (d) => expect(d).toEqual({ a: 2, b: { c: "x" } }),
      },
      {
        name: "update replaces a whole sub-map",
        start: { p: { navLayout: { "/a": "main", "/b": "more" } } },
        act: (r) => updateDoc(r, { "p.navLayout": { "/c": "more" } }),
        expect: (d) => expect(d).toEqual({ p: { navLayout: { "/c": "more" } } }),
      },
      {
        name: "delete removes the document",
        start: { a: 1 },
        act: (r) => deleteDoc(r),
        expect: (d) => expect(d).toBeUndefined(),
      },
      {
        name: "increment adds to integers",
        start: { n: 5 },
        act: (r) => updateDoc(r, { n: increment(-6) }),
        expect: (d) => expect(d).toEqual({ n: -1 }),
      },
      {
        name: "increment of a missing field starts from the operand",
        start: { a: 1 },
        act: (r) => updateDoc(r, { n: increment(2.5) }),
        expect: (d) => expect(d).toEqual({ a: 1, n: 2.5 }),
      },
      {
        name: "arrayUnion appends only missing elements",
        start: { xs: ["a", "b"] },
        act: (r) => updateDoc(r, { xs: arrayUnion("b", "c", { k: 1 }) }),
        expect: (d) => expect(d).toEqual({ xs: ["a", "b", "c", { k: 1 }] }),
      },
      {
        name: "arrayRemove removes every equal element",
        start: { xs: ["a", "b", "a", 1] },
        act: (r) => updateDoc(r, { xs: arrayRemove("a", 1) }),
        expect: (d) => expect(d).toEqual({ xs: ["b"] }),
      },
      {
        name: "deleteField in an update",
        start: { a: 1, m: { x: 1, y: 2 } },
        act: (r) => updateDoc(r, { "m.x": deleteField(), a: deleteField() }),
        expect: (d) => expect(d).toEqual({ m: { y: 2 } }),
      },
      {
        name: "deleteField in a merged set",
        start: { a: 1, b: 2 },
        act: (r) => setDoc(r, { a: deleteField(), c: 3 }, { merge: true }),
        expect: (d) => expect(d).toEqual({ b: 2, c: 3 }),
      },
      {
        name: "serverTimestamp is the commit time",
        act: (r) => setDoc(r, { at: serverTimestamp(), nested: { at: serverTimestamp() } }),
        expect: (d) => {
          expect(d!.at).toBeInstanceOf(Timestamp);
          expect(d!.nested.at).toEqual(d!.at);
          expect(Math.abs((d!.at as Timestamp).toMillis() - Date.now())).toBeLessThan(60_000);
        },
      },
      {
        name: "values keep their types",
        act: (r) =>
          setDoc(r, {
            i: 3,
            d: 0.25,
            s: "x",
            b: false,
            n: null,
            t: Timestamp.fromMillis(1234),
            arr: [1, "a"],
            m: { $weird: 1 },
          }),
        expect: (d) =>
          expect(d).toEqual({
            i: 3,
            d: 0.25,
            s: "x",
            b: false,
            n: null,
            t: Timestamp.fromMillis(1234),
            arr: [1, "a"],
            m: { $weird: 1 },
          }),
      },
    ];
    it.each(cases)("$name", async ({ start, act, expect: check }) => {
      const db = client();
      const ref = doc(collection(db, "writes"));
      if (start) await setDoc(ref, start);
      await act(ref);
      const snap = await getDoc(ref);
      check(snap.data());
      expect(snap.exists()).toBe(snap.data() !== undefined);
    });

    it("updateDoc of a missing document fails with not-found", async () => {
      await expect(updateDoc(doc(client(), "writes/missing"), { a: 1 })).rejects.toMatchObject({ code: "not-found" });
    });

    it("addDoc makes a 20-character id from [A-Za-z0-9]", async () => {
      const db = client();
      const refs = await Promise.all([1, 2, 3].map((n) => addDoc(collection(db, "added"), { n })));
      for (const r of refs) expect(r.id).toMatch(/^[A-Za-z0-9]{20}$/);
      expect(new Set(refs.map((r) => r.id)).size).toBe(3);
      expect((await getDoc(refs[1])).data()).toEqual({ n: 2 });
    });
  });

  it("a batch is all-or-nothing", async () => {
    const db = client();
    const a = doc(db, "batch/a");
    const b = doc(db, "batch/b");
    await setDoc(b, { n: 1 });
    const failing = writeBatch(db)
      .set(a, { made: true })
      .update(b, { n: increment(1) })
      .update(doc(db, "batch/missing"), { x: 1 });
    await expect(failing.commit()).rejects.toMatchObject({ code: "not-found" });
    expect((await getDoc(a)).exists()).toBe(false);
    expect((await getDoc(b)).data()).toEqual({ n: 1 });
    await writeBatch(db)
      .set(a, { made: true })
      .update(b, { n: increment(1) })
      .delete(doc(db, "batch/none"))
      .commit();
    expect((await getDoc(a)).data()).toEqual({ made: true });
    expect((await getDoc(b)).data()).toEqual({ n: 2 });
  });

  it("a transaction that loses a race is retried and both increments count", async () => {
    const db = client();
    const ref = doc(db, "tx/counter");
    await setDoc(ref, { upvoteCount: 0, upvotes: [] });
    let attempts = 0;
    let release!: () => void;
    const bothRead = new Promise<void>((r) => (release = r));
    let readers = 0;
    const vote = (uid: string) =>
      runTransaction(db, async (tx) => {
        attempts++;
        const snap = await tx.get(ref);
        if (!snap.exists()) throw new Error("Document does not exist!");
        if (++readers === 2) release();
        await bothRead; // both first attempts have read before either commits
        const data = snap.data()!;
        tx.update(ref, { upvotes: [...data.upvotes, uid], upvoteCount: data.upvoteCount + 1 });
        return uid;
      });
    await expect(Promise.all([vote("u1"), vote("u2")])).resolves.toEqual(["u1", "u2"]);
    const final = (await getDoc(ref)).data()!;
    expect(final.upvoteCount).toBe(2);
    expect([...final.upvotes].sort()).toEqual(["u1", "u2"]);
    expect(attempts).toBe(3);
  });

  it("a transaction's own error ends it without writing", async () => {
    const db = client();
    await expect(
      runTransaction(db, async (tx) => {
        const snap = await tx.get(doc(db, "tx/vanished"));
        if (!snap.exists()) throw new Error("Document does not exist!");
      }),
    ).rejects.toThrow("Document does not exist!");
  });

  it("one client listens while another writes: limit windows, changes and deletes", async () => {
    const reader = client();
    const writer = client();
    const feed = collection(writer, "feedbackItems");
    await setDoc(doc(feed, "f1"), { upvoteCount: 1, createdAt: Timestamp.fromMillis(1000) });
    await setDoc(doc(feed, "f2"), { upvoteCount: 5, createdAt: Timestamp.fromMillis(2000) });
    const top2 = record<QuerySnapshot<DocumentData>>((n, e) =>
      onSnapshot(
        query(
          collection(reader, "feedbackItems"),
          orderBy("upvoteCount", "desc"),
          orderBy("createdAt", "desc"),
          limit(2),
        ),
        n,
        e,
      ),
    );
    const all = record<QuerySnapshot<DocumentData>>((n, e) => onSnapshot(collection(reader, "feedbackItems"), n, e));
    const one = record<DocumentSnapshot<DocumentData>>((n, e) => onSnapshot(doc(reader, "feedbackItems/f1"), n, e));

    expect(ids(await top2.until((s) => s.size === 2))).toEqual(["f2", "f1"]);
    expect((await one.until((s) => s.exists())).data()).toEqual({
      upvoteCount: 1,
      createdAt: Timestamp.fromMillis(1000),
    });

    // f3 enters the window at the top and pushes f1 out.
    await setDoc(doc(feed, "f3"), { upvoteCount: 9, createdAt: Timestamp.fromMillis(3000) });
    const entered = await top2.until((s) => ids(s).includes("f3"));
    expect(ids(entered)).toEqual(["f3", "f2"]);
    expect(entered.docChanges().map((c) => [c.type, c.doc.id])).toEqual([
      ["removed", "f1"],
      ["added", "f3"],
    ]);

    // f1 climbs back in; the document listener sees the change too.
    await updateDoc(doc(feed, "f1"), { upvoteCount: increment(10) });
    expect(ids(await top2.until((s) => ids(s)[0] === "f1"))).toEqual(["f1", "f3"]);
    expect((await one.until((s) => s.get("upvoteCount") === 11)).id).toBe("f1");

    // Deleting a document in the window brings the next one in; the document listener sees it gone.
    await deleteDoc(doc(feed, "f1"));
    expect(ids(await top2.until((s) => !ids(s).includes("f1")))).toEqual(["f3", "f2"]);
    expect((await one.until((s) => !s.exists())).exists()).toBe(false);
    expect(ids(await all.until((s) => s.size === 2 && !ids(s).includes("f1"))).sort()).toEqual(["f2", "f3"]);

    // After unsubscribing nothing more arrives.
    top2.stop();
    const before = top2.seen.length;
    await setDoc(doc(feed, "f4"), { upvoteCount: 100, createdAt: Timestamp.fromMillis(4000) });
    await all.until((s) => ids(s).includes("f4"));
    expect(top2.seen.length).toBe(before);
    all.stop();
    one.stop();
  });

  it("a listener of a query without an index ends with the error", async () => {
    const db = client();
    const listener = record<QuerySnapshot<DocumentData>>((n, e) =>
      onSnapshot(query(collection(db, "songs"), where("status", "==", "Mastered"), orderBy("title")), n, e),
    );
    const e = (await listener.error()) as Error & { code: string };
    expect(e.code).toBe("failed-precondition");
    expect(e.message).toMatch(/Visit http:\/\/\S+/);
    await expect(
      getDocs(query(collection(db, "songs"), where("status", "==", "Mastered"), orderBy("title"))),
    ).rejects.toMatchObject({
      code: "failed-precondition",
      message: expect.stringContaining("Visit http://"),
    });
  });

  it("reconnects after the server restarts and listens again", async () => {
    const own = await startServer();
    try {
      const reader = client(own.origin);
      const listener = record<QuerySnapshot<DocumentData>>((n, e) => onSnapshot(collection(reader, "news"), n, e));
      await listener.until((s) => s.empty);
      await own.stop();
      const again = await startServer({ dataDir: own.dataDir, port: own.port });
      try {
        await setDoc(doc(client(own.origin), "news/n1"), { title: "back" });
        const snap = await listener.until((s) => s.size === 1);
        expect(snap.docs[0].data()).toEqual({ title: "back" });
        listener.stop();
      } finally {
        await again.stop();
      }
    } finally {
      own.cleanup();
    }
  });

  it("counts from the server", async () => {
    const db = client();
    for (const [id, uid] of [
      ["r1", "a"],
      ["r2", "a"],
      ["r3", "b"],
    ])
      await setDoc(doc(db, "countedResources", id), { submittedByUid: uid });
    const counted = await getCountFromServer(
      query(collection(db, "countedResources"), where("submittedByUid", "==", "a")),
    );
    expect(counted.data().count).toBe(2);
  });
});

export type { Query };
