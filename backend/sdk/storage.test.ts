// The storage SDK and the file rules against the real uvo-backend; and account deletion removing the
// account's sub-collections and files on the server.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { deleteApp, initializeApp, type App } from "./app";
import { _resetAuthInstancesForTests, createUserWithEmailAndPassword, deleteUser, getAuth, type Auth } from "./auth";
import { collection, doc, getDoc, getDocs, getFirestore, setDoc } from "./firestore";
import { backendMissing } from "./internal/test_server";
import { deleteObject, getBytes, getDownloadURL, getMetadata, getStorage, ref, uploadBytes } from "./storage";
import { installLocalStorage, startBackend, type Backend } from "./auth/test_support";

vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

let backend: Backend;
let n = 0;

/** A signed-in user on its own app (its own session and token). */
async function person(tag: string): Promise<{ app: App; auth: Auth; uid: string }> {
  installLocalStorage();
  _resetAuthInstancesForTests();
  const app = initializeApp(
    { apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: backend.origin },
    `files-${tag}-${n++}`,
  );
  const auth = getAuth(app);
  const { user } = await createUserWithEmailAndPassword(auth, `${tag}-${Date.now()}-${n}@example.com`, "secret1");
  return { app, auth, uid: user.uid };
}

async function code(p: Promise<unknown>): Promise<string> {
  try {
    await p;
  } catch (e) {
    return (e as { code: string }).code;
  }
  return "ok";
}

const bytes = (size: number, fill = 7) => new Uint8Array(size).fill(fill);

describe.skipIf(backendMissing)("files against uvo-backend", () => {
  beforeAll(async () => {
    backend = await startBackend();
  });
  afterAll(async () => {
    await backend?.stop();
  });

  it("uploads, describes, serves by address and deletes an owner's profile picture", async () => {
    const owner = await person("pic");
    const storage = getStorage(owner.app);
    const r = ref(storage, `avatars/${owner.uid}/profilePicture`);
    const up = await uploadBytes(r, bytes(1000), { contentType: "image/png" });
    expect(up.metadata.size).toBe(1000);
    expect(up.metadata.contentType).toBe("image/png");
    const meta = await getMetadata(r);
    expect(meta.fullPath).toBe(`avatars/${owner.uid}/profilePicture`);
    const url = await getDownloadURL(r);
    // The address works with no session at all, and only with its token.
    const plain = await fetch(url);
    expect(plain.status).toBe(200);
    expect(plain.headers.get("content-type")).toBe("image/png");
    expect(new Uint8Array(await plain.arrayBuffer())).toEqual(bytes(1000));
    expect((await fetch(url.replace(/token=[^&]+/, "token=0000"))).status).toBe(401);
    // Replacing keeps the address; the new content is served.
    await uploadBytes(r, bytes(10, 1), { contentType: "image/jpeg" });
    expect(await getDownloadURL(r)).toBe(url);
    expect(new Uint8Array(await getBytes(r))).toEqual(bytes(10, 1));
    await deleteObject(r);
    expect(await code(getMetadata(r))).toBe("storage/object-not-found");
    expect((await fetch(url)).status).toBe(401);
    deleteApp(owner.app);
  });

  it("enforces each path's writer, size and type", async () => {
    const owner = await person("owner");
    const other = await person("other");
    const mine = getStorage(owner.app);
    const theirs = getStorage(other.app);
    const avatar = `avatars/${owner.uid}/profilePicture`;
    const attachment = `feedback_attachments/${owner.uid}/item1/1700000000000-notes.pdf`;
    const cases: [string, () => Promise<unknown>, string][] = [
      [
        "avatar at the limit",
        () => uploadBytes(ref(mine, avatar), bytes(2_097_152), { contentType: "image/png" }),
        "ok",
      ],
      [
        "avatar one byte over",
        () => uploadBytes(ref(mine, avatar), bytes(2_097_153), { contentType: "image/png" }),
        "storage/unauthorized",
      ],
      [
        "avatar not an image",
        () => uploadBytes(ref(mine, avatar), bytes(10), { contentType: "text/html" }),
        "storage/unauthorized",
      ],
      [
        "someone else's avatar",
        () => uploadBytes(ref(theirs, avatar), bytes(10), { contentType: "image/png" }),
        "storage/unauthorized",
      ],
      [
        "attachment of 10 MiB",
        () => uploadBytes(ref(mine, attachment), bytes(10 * 1024 * 1024), { contentType: "application/pdf" }),
        "ok",
      ],
      [
        "attachment over 10 MiB",
        () => uploadBytes(ref(mine, attachment), bytes(10 * 1024 * 1024 + 1)),
        "storage/unauthorized",
      ],
      ["attachment under another uid", () => uploadBytes(ref(theirs, attachment), bytes(10)), "storage/unauthorized"],
      ["a path no rule names", () => uploadBytes(ref(mine, `other/${owner.uid}/x`), bytes(10)), "storage/unauthorized"],
      [
        "a traversal path",
        () =>
          uploadBytes(ref(mine, `avatars/../../${owner.uid}/profilePicture`), bytes(10), { contentType: "image/png" }),
        "storage/invalid-argument",
      ],
      ["reading the owner's file as another user", () => getMetadata(ref(theirs, avatar)), "ok"],
      ["deleting the owner's file as another user", () => deleteObject(ref(theirs, avatar)), "storage/unauthorized"],
    ];
    for (const [name, op, expected] of cases) expect(await code(op()), name).toBe(expected);
    // Signed out: nothing through the API.
    const anon = initializeApp(
      { apiKey: "k", authDomain: "x", projectId: "uvo-studio-local", backendOrigin: backend.origin },
      `files-anon-${n++}`,
    );
    expect(await code(getMetadata(ref(getStorage(anon), avatar)))).toBe("storage/unauthenticated");
    expect(await code(uploadBytes(ref(getStorage(anon), avatar), bytes(1), { contentType: "image/png" }))).toBe(
      "storage/unauthenticated",
    );
    // Nothing outside the store's own folder was written for the traversal attempt.
    const { existsSync } = await import("node:fs");
    expect(existsSync(`${backend.dataDir}/${owner.uid}`)).toBe(false);
    for (const a of [owner.app, other.app, anon]) deleteApp(a);
  });

  it("deleting an account removes its songs, notes, labels and files on the server", async () => {
    const student = await person("leaving");
    const keeper = await person("staying");
    const db = getFirestore(student.app);
    const u = student.uid;
    await setDoc(doc(db, `users/${u}`), { role: "student", displayName: "Leaving" });
    await setDoc(doc(db, `uvoCoinBalances/${u}`), { balance: 0, breakdown: {}, unlockedRewards: {}, coinHistory: [] });
    for (let i = 0; i < 3; i++) {
      await setDoc(doc(db, `users/${u}/songs/s${i}`), { title: `Song ${i}` });
      await setDoc(doc(db, `users/${u}/notes/n${i}`), { title: `Note ${i}`, authorUid: u, isPrivate: false });
    }
    await setDoc(doc(db, `users/${u}/noteLabels/l1`), { name: "Homework" });
    const storage = getStorage(student.app);
    await uploadBytes(ref(storage, `avatars/${u}/profilePicture`), bytes(5), { contentType: "image/png" });
    const attachment = ref(storage, `feedback_attachments/${u}/item/1700000000000-a.txt`);
    await uploadBytes(attachment, bytes(5), { contentType: "text/plain" });
    const attachmentUrl = await getDownloadURL(attachment);
    // Someone else's data stays.
    const kdb = getFirestore(keeper.app);
    await setDoc(doc(kdb, `users/${keeper.uid}/songs/k1`), { title: "Kept" });
    const keptRef = ref(getStorage(keeper.app), `avatars/${keeper.uid}/profilePicture`);
    await uploadBytes(keptRef, bytes(5), { contentType: "image/png" });
    const keptUrl = await getDownloadURL(keptRef);
    expect((await fetch(attachmentUrl)).status).toBe(200);

    await deleteUser(student.auth.currentUser!);

    // Read back as the server sees it: a fresh server run over the same data folder with the rules off.
    const dir = backend.dataDir;
    const exited = new Promise((r) => backend.process.once("exit", r));
    backend.process.kill("SIGTERM");
    await exited;
    const inspector = await startBackend({}, ["--insecure-allow-all"], dir);
    try {
      const app = initializeApp(
        { apiKey: "k", authDomain: "x", projectId: "p", backendOrigin: inspector.origin },
        `files-inspect-${n++}`,
      );
      const idb = getFirestore(app);
      for (const sub of ["songs", "notes", "noteLabels"]) {
        expect((await getDocs(collection(idb, `users/${u}/${sub}`))).size, sub).toBe(0);
      }
      expect((await getDoc(doc(idb, `users/${u}`))).exists()).toBe(false);
      expect((await getDoc(doc(idb, `uvoCoinBalances/${u}`))).exists()).toBe(false);
      expect((await getDocs(collection(idb, `users/${keeper.uid}/songs`))).size).toBe(1);
      const moved = attachmentUrl.replace(/^http:\/\/[^/]+/, inspector.origin);
      expect((await fetch(moved)).status).toBe(401);
      expect((await fetch(keptUrl.replace(/^http:\/\/[^/]+/, inspector.origin))).status).toBe(200);
      deleteApp(app);
    } finally {
      backend = inspector;
    }
  });
});
