// Two uvo-backend nodes on one PostgreSQL, as behind a load balancer without sticky sessions: a listener on
// one node hears the writes made through the other, a slot requested by two students through two nodes at
// once is booked once, and stopping a node while writers run loses no acknowledged write while its clients,
// moved to the other node, carry on and miss nothing.
import { mkdtempSync, rmSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { initializeApp } from "@/backend/sdk/app";
import {
  collection,
  doc,
  getDoc,
  getDocs,
  onSnapshot,
  setDoc,
  setWebSocketImplementation,
  terminate,
  updateDoc,
  getFirestore,
  type DocumentData,
  type Firestore,
  type QuerySnapshot,
} from "@/backend/sdk/firestore";
import { setTokenProvider } from "@/backend/sdk/internal/token";
import { backendMissing, startServer, type RunningServer } from "@/backend/sdk/internal/test_server";
import { createDatabase, postgresMissing, testCluster, type TestCluster } from "@/backend/sdk/internal/test_database";
import { call } from "@/backend/sdk/auth/test_support";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

/** A node on `database` with a data folder of its own: everything nodes share is in the database. */
function startNode(database: string, dataDir: string, args: string[] = []): Promise<RunningServer> {
  return startServer({ dataDir, database, rules: true, args, env: { UVO_SIGNUP_LIMIT: "1000" } });
}

/** A TCP load balancer on loopback that sends every new connection to the node `route()` names. */
async function balancer(route: () => number): Promise<{ origin: string; close(): Promise<void> }> {
  const sockets = new Set<net.Socket>();
  const server = net.createServer((client) => {
    const upstream = net.connect(route(), "127.0.0.1");
    for (const s of [client, upstream]) {
      sockets.add(s);
      s.on("close", () => sockets.delete(s));
      s.on("error", () => {
        client.destroy();
        upstream.destroy();
      });
    }
    client.pipe(upstream);
    upstream.pipe(client);
    upstream.on("close", () => client.destroy());
    client.on("close", () => upstream.destroy());
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = (server.address() as net.AddressInfo).port;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
}

let appCount = 0;
const opened: Firestore[] = [];
function client(origin: string, token?: string): Firestore {
  const app = initializeApp(
    { apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: origin },
    `nodes-${++appCount}`,
  );
  if (token) setTokenProvider(app, async () => token);
  const db = getFirestore(app);
  opened.push(db);
  return db;
}

/** Resolves with the first snapshot that passes `check`. */
function listenUntil(db: Firestore, coll: string) {
  const waiters: { check: (ids: Set<string>) => boolean; resolve: () => void }[] = [];
  let latest = new Set<string>();
  let errors = 0;
  const stop = onSnapshot(
    collection(db, coll),
    (s: QuerySnapshot<DocumentData>) => {
      latest = new Set(s.docs.map((d) => d.id));
      for (const w of [...waiters]) {
        if (w.check(latest)) {
          waiters.splice(waiters.indexOf(w), 1);
          w.resolve();
        }
      }
    },
    () => ++errors,
  );
  return {
    stop,
    errors: () => errors,
    latest: () => latest,
    until(check: (ids: Set<string>) => boolean): Promise<void> {
      if (check(latest)) return Promise.resolve();
      return new Promise((resolve) => waiters.push({ check, resolve }));
    },
  };
}

describe.skipIf(backendMissing || postgresMissing)("two nodes on one PostgreSQL", () => {
  let cluster: TestCluster;
  const dirs: string[] = [];
  const nodes: RunningServer[] = [];
  const newDir = () => {
    const d = mkdtempSync(path.join(tmpdir(), "uvo-two-nodes-"));
    dirs.push(d);
    return d;
  };
  const node = async (database: string, dataDir: string, args: string[] = []) => {
    const n = await startNode(database, dataDir, args);
    nodes.push(n);
    return n;
  };

  beforeAll(() => {
    setWebSocketImplementation(WebSocket as never);
    cluster = testCluster();
  });
  afterAll(async () => {
    for (const db of opened) await terminate(db);
    for (const n of nodes) await n.stop("SIGKILL");
    for (const d of dirs) rmSync(d, { recursive: true, force: true });
    cluster?.stop();
  });

  it("hands a write made through one node to the listeners of the other, in commit order", async () => {
    const database = createDatabase(cluster.url);
    const a = await node(database, newDir(), ["--insecure-allow-all"]);
    const b = await node(database, newDir(), ["--insecure-allow-all"]);
    const onA = listenUntil(client(a.origin), "news");
    const onB = listenUntil(client(b.origin), "news");
    await onA.until(() => true);
    const throughB = client(b.origin);
    const throughA = client(a.origin);
    await setDoc(doc(throughB, "news/fromB"), { n: 1 });
    await onA.until((ids) => ids.has("fromB"));
    // Writes through both nodes at once: each listener ends with every one of them.
    const all: Promise<void>[] = [];
    for (let i = 0; i < 20; i++) all.push(setDoc(doc(i % 2 ? throughA : throughB, `news/n${i}`), { i }));
    await Promise.all(all);
    const everything = (ids: Set<string>) => ids.size === 21;
    await Promise.all([onA.until(everything), onB.until(everything)]);
    // A document written through A and changed through B reads the same from both nodes.
    await setDoc(doc(throughA, "news/shared"), { v: 1 });
    await updateDoc(doc(throughB, "news/shared"), { v: 2 });
    expect((await getDoc(doc(throughA, "news/shared"))).data()).toEqual({ v: 2 });
    expect(onA.errors() + onB.errors()).toBe(0);
  });

  it("books a slot requested by two students through two nodes at the same moment once", async () => {
    const database = createDatabase(cluster.url);
    // The accounts and the documents the rules need, written with the rules off.
    const seeder = await node(database, newDir(), ["--insecure-allow-all"]);
    const people: Record<string, { uid: string; token: string }> = {};
    for (const who of ["teacher", "s1", "s2"]) {
      const r = await call(seeder.origin, "POST", "/v1/auth/signUp", {
        email: `${who}-${Date.now()}@example.com`,
        password: "secret1",
      });
      people[who] = { uid: (r.body.user as { uid: string }).uid, token: r.body.idToken as string };
    }
    const seed = client(seeder.origin);
    const t = people.teacher.uid;
    await setDoc(doc(seed, `users/${t}`), { role: "teacher", displayName: "T", favouriteColour: "" });
    for (const s of ["s1", "s2"]) {
      await setDoc(doc(seed, `users/${people[s].uid}`), { role: "student", displayName: s, favouriteColour: "" });
      await setDoc(doc(seed, `studentTeacherLinks/${people[s].uid}`), { studentUid: people[s].uid, teacherUid: t });
    }
    const slots = 12;
    for (let i = 0; i < slots; i++) {
      await setDoc(doc(seed, `teacherAvailability/${t}/slots/slot${i}`), {
        teacherUid: t,
        startTime: "09:00",
        endTime: "10:00",
        isBooked: false,
        bookingStatus: "available",
        bookedByStudentUid: null,
      });
    }
    await seeder.stop();
    const a = await node(database, newDir());
    const b = await node(database, newDir());
    const s1 = client(a.origin, people.s1.token);
    const s2 = client(b.origin, people.s2.token);
    const request = async (db: Firestore, uid: string, i: number) => {
      try {
        await updateDoc(doc(db, `teacherAvailability/${t}/slots/slot${i}`), {
          isBooked: true,
          bookingStatus: "pending_teacher_approval",
          bookedByStudentUid: uid,
          studentBookingNotes: "",
        });
        return uid;
      } catch (e) {
        expect((e as { code?: string }).code).toBe("permission-denied");
        return null;
      }
    };
    const teacherView = client(b.origin, people.teacher.token);
    for (let i = 0; i < slots; i++) {
      const outcomes = await Promise.all([request(s1, people.s1.uid, i), request(s2, people.s2.uid, i)]);
      const winners = outcomes.filter((o) => o !== null);
      expect(winners, `slot ${i}`).toHaveLength(1);
      const booked = (await getDoc(doc(teacherView, `teacherAvailability/${t}/slots/slot${i}`))).data();
      expect(booked?.bookedByStudentUid, `slot ${i}`).toBe(winners[0]);
    }
    const all = await getDocs(collection(teacherView, `teacherAvailability/${t}/slots`));
    expect(all.docs.filter((d) => d.data().isBooked).length).toBe(slots);
  });

  it("loses no acknowledged write when a node stops under 8 writers, and its clients carry on through the other", async () => {
    const database = createDatabase(cluster.url);
    const a = await node(database, newDir(), ["--insecure-allow-all"]);
    const b = await node(database, newDir(), ["--insecure-allow-all"]);
    // The balancer sends new connections to A until A stops, then to B.
    let target = a.port;
    const lb = await balancer(() => target);
    try {
      const watcher = listenUntil(client(lb.origin), "log");
      await watcher.until(() => true);
      const acknowledged = new Set<string>();
      let stopping = false;
      // Four writers reach A through the balancer, four B directly; each retries a write that failed.
      const writers = Array.from({ length: 8 }, async (_, w) => {
        const db = client(w < 4 ? lb.origin : b.origin);
        let n = 0;
        while (!stopping || n < 40) {
          const id = `w${w}-${n}`;
          try {
            await setDoc(doc(db, `log/${id}`), { w, n });
            acknowledged.add(id);
            n++;
          } catch {
            await new Promise((r) => setTimeout(r, 50));
          }
          if (n >= 200) break;
        }
      });
      // A stops once every writer is under way.
      while (acknowledged.size < 40) await new Promise((r) => setTimeout(r, 20));
      target = b.port;
      await a.stop("SIGKILL");
      stopping = true;
      await Promise.all(writers);
      expect(acknowledged.size).toBeGreaterThanOrEqual(8 * 40);
      // Every acknowledged write is stored...
      const stored = new Set((await getDocs(collection(client(b.origin), "log"))).docs.map((d) => d.id));
      for (const id of acknowledged) expect(stored.has(id), id).toBe(true);
      // ...and the listener that was on A, now on B, holds every one of them.
      await watcher.until((ids) => [...acknowledged].every((id) => ids.has(id)));
    } finally {
      await lb.close();
    }
  });
});
