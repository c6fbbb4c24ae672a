// The 1000-song limit is enforced by the real uvo-backend inside the commit: writers racing past it from two
// windows leave exactly 1000 songs, and a batch that would cross it is refused whole.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { initializeApp, type App } from "@/backend/sdk/app";
import { addDoc, collection, doc, getCountFromServer, getDocs, getFirestore, writeBatch, type Firestore } from "@/backend/sdk/firestore";
import { setTokenProvider } from "@/backend/sdk/internal/token";
import { backendMissing } from "@/backend/sdk/internal/test_server";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

let appCount = 0;

function windowOf(origin: string, token: string): Firestore {
  const app: App = initializeApp({ apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: origin }, `limit-${++appCount}`);
  setTokenProvider(app, async () => token);
  return getFirestore(app);
}

async function outcome(write: Promise<unknown>): Promise<string> {
  try {
    await write;
    return "ok";
  } catch (e) {
    return (e as { code?: string }).code ?? String(e);
  }
}

describe.skipIf(backendMissing)("the song limit", () => {
  let server: Backend;
  let uid: string;
  let token: string;

  beforeAll(async () => {
    server = await startBackend();
    const r = await call(server.origin, "POST", "/v1/auth/signUp", { email: `limit-${Date.now()}@example.com`, password: "secret1" });
    uid = (r.body.user as { uid: string }).uid;
    token = r.body.idToken as string;
  });

  afterAll(async () => {
    await server?.stop();
  });

  const song = (n: number) => ({ title: `Song ${n}`, artist: "Band", status: "To Learn", score: null });

  it("leaves exactly 1000 songs when two windows race past the limit", async () => {
    const first = windowOf(server.origin, token);
    const second = windowOf(server.origin, token);
    const songs = collection(first, "users", uid, "songs");
    // 990 songs in batches, as the student.
    for (let start = 0; start < 990; start += 330) {
      const batch = writeBatch(first);
      for (let i = start; i < start + 330; i++) batch.set(doc(songs), song(i));
      await batch.commit();
    }
    expect((await getCountFromServer(songs)).data().count).toBe(990);

    // 2 × 15 adds at once: only 10 fit.
    const adds = [first, second].flatMap((db) =>
      Array.from({ length: 15 }, (_, i) => outcome(addDoc(collection(db, "users", uid, "songs"), song(1000 + i)))),
    );
    const results = await Promise.all(adds);
    expect(results.filter((r) => r === "ok")).toHaveLength(10);
    expect(results.filter((r) => r !== "ok").every((r) => r === "resource-exhausted")).toBe(true);
    expect((await getCountFromServer(songs)).data().count).toBe(1000);
  });

  it("refuses a batch that would cross the limit as a whole, and still allows edits and deletes at the limit", async () => {
    const db = windowOf(server.origin, token);
    const songs = collection(db, "users", uid, "songs");
    const batch = writeBatch(db);
    batch.set(doc(songs), song(1));
    expect(await outcome(batch.commit())).toBe("resource-exhausted");
    expect((await getCountFromServer(songs)).data().count).toBe(1000);

    // Deleting one and adding one in the same batch keeps the count at the limit.
    const oldest = (await getDocs(songs)).docs[0];
    const edits = writeBatch(db);
    edits.delete(oldest.ref);
    edits.set(doc(songs), song(2000));
    expect(await outcome(edits.commit())).toBe("ok");
    expect((await getCountFromServer(songs)).data().count).toBe(1000);
  });
});
