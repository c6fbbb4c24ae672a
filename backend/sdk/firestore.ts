// The database client: the hosted SDK's modular web API (names, argument orders and meaning) over
// uvo-backend. One-shot calls are HTTP requests to /v1/db/*, listeners share one WebSocket per instance.
// The wire protocol is described in backend/PROTOCOL.md.
import { getApp, type App } from "./app";
import { request, type Answer } from "./internal/request";
import { getToken } from "./internal/token";
import { Connection, type ServerMessage, type WireDocument } from "./firestore/connection";
import { FirestoreError, errorFromWire } from "./firestore/errors";
import {
  CollectionReference,
  DocumentReference,
  Firestore,
  Query,
  autoId,
  type QueryFilter,
} from "./firestore/references";
import { DocumentSnapshot, QuerySnapshot, QueryView, documentSnapshot } from "./firestore/snapshots";
import { encodeDelete, encodeSet, encodeUpdate, type SetOptions, type WireWrite } from "./firestore/writes";
import { encodeValue, decodeFields, type DocumentData } from "./firestore/values";

export { Timestamp } from "./firestore/timestamp";
export { FirestoreError } from "./firestore/errors";
export type { FirestoreErrorCode } from "./firestore/errors";
export {
  CollectionReference,
  DocumentReference,
  FieldPath,
  Firestore,
  Query,
  QueryConstraint,
  collection,
  doc,
  documentId,
  limit,
  orderBy,
  query,
  where,
} from "./firestore/references";
export type { OrderByDirection, WhereFilterOp } from "./firestore/references";
export { DocumentSnapshot, QueryDocumentSnapshot, QuerySnapshot } from "./firestore/snapshots";
export type { DocumentChange, DocumentChangeType, SnapshotMetadata } from "./firestore/snapshots";
export { FieldValue, arrayRemove, arrayUnion, deleteField, increment, serverTimestamp } from "./firestore/writes";
export type { SetOptions } from "./firestore/writes";
export type { DocumentData } from "./firestore/values";
export { setWebSocketImplementation } from "./firestore/connection";

export type Unsubscribe = () => void;
export type UpdateData<T> = Partial<T> & { [fieldPath: string]: unknown };
export type WithFieldValue<T> = T | { [K in keyof T]: unknown };
export type PartialWithFieldValue<T> = Partial<T> | { [K in keyof T]?: unknown };

const instances = new Map<string, Firestore>();

/** The database instance of `app` (the default app when omitted). */
export function getFirestore(app: App = getApp()): Firestore {
  let db = instances.get(app.name);
  if (!db) {
    db = new Firestore(app);
    instances.set(app.name, db);
  }
  return db;
}

/** Closes the instance's connection; later calls on it fail. */
export async function terminate(db: Firestore): Promise<void> {
  db._connection?.close();
  db._connection = null;
  instances.delete(db.app.name);
}

function connection(db: Firestore): Connection {
  if (!db._connection) db._connection = new Connection(db.app);
  return db._connection;
}

type WireAnswer = { error?: { code?: string; message?: string } } & Record<string, unknown>;

const databaseErrors = {
  unreachable: (cause: unknown) =>
    new FirestoreError("unavailable", `The database could not be reached: ${(cause as Error).message}`),
  rejected({ ok, status, json }: Answer): FirestoreError | null {
    if (json === undefined) {
      return new FirestoreError(ok ? "internal" : "unavailable", `The database answered ${status} without JSON.`);
    }
    const error = (json as WireAnswer | null)?.error;
    if (!ok || error) return errorFromWire(error ?? { code: "unknown", message: `HTTP ${status}` });
    return null;
  },
};

async function call<T>(db: Firestore, op: string, body: unknown): Promise<T> {
  const token = await getToken(db.app);
  const answer = await request(`${db.app.backendOrigin}/v1/db/${op}`, { json: body, token }, databaseErrors);
  return answer.json as T;
}

function encodeFilter(f: QueryFilter): Record<string, unknown> {
  let value = f.value;
  if (value instanceof DocumentReference) value = value.id;
  if ((f.op === "in" || f.op === "not-in" || f.op === "array-contains-any") && !Array.isArray(value)) {
    throw new FirestoreError("invalid-argument", `Invalid Query. A non-empty array is required for '${f.op}' filters.`);
  }
  return { field: f.field, op: f.op, value: encodeValue(value, f.field.join(".")) };
}

/** The wire form of a query. */
export function encodeQuery(q: Query<unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = { collection: q._collection };
  if (q._filters.length) out.where = q._filters.map(encodeFilter);
  if (q._orderBy.length) out.orderBy = q._orderBy.map((o) => ({ field: o.field, direction: o.direction }));
  if (q._limit !== null) out.limit = q._limit;
  return out;
}

// ---- reads ----

export async function getDoc<T = DocumentData>(ref: DocumentReference<T>): Promise<DocumentSnapshot<T>> {
  const answer = await call<{ document: WireDocument | null }>(ref.firestore, "get", { path: ref.path });
  return documentSnapshot<T>(ref.firestore, ref.path, answer.document);
}

export async function getDocs<T = DocumentData>(q: Query<T>): Promise<QuerySnapshot<T>> {
  const answer = await call<{ documents: WireDocument[] }>(q.firestore, "query", {
    query: encodeQuery(q as Query<unknown>),
  });
  const view = new QueryView<T>(q);
  return view.apply(
    answer.documents.map((d) => ({ type: "added" as const, doc: d })),
    true,
  );
}

export async function getCountFromServer<T>(q: Query<T>): Promise<{ data(): { count: number } }> {
  const answer = await call<{ count: number }>(q.firestore, "count", { query: encodeQuery(q as Query<unknown>) });
  return { data: () => ({ count: answer.count }) };
}

// ---- live ----

type Observer<S> = { next?: (snapshot: S) => void; error?: (error: FirestoreError) => void; complete?: () => void };

export function onSnapshot<T = DocumentData>(ref: DocumentReference<T>, ...args: unknown[]): Unsubscribe;
export function onSnapshot<T = DocumentData>(q: Query<T>, ...args: unknown[]): Unsubscribe;
export function onSnapshot(target: DocumentReference<unknown> | Query<unknown>, ...args: unknown[]): Unsubscribe {
  // (next, error?) | (observer) | (options, next, error?) | (options, observer)
  if (
    args.length &&
    args[0] &&
    typeof args[0] === "object" &&
    !("next" in (args[0] as object)) &&
    !("error" in (args[0] as object))
  ) {
    args = args.slice(1);
  }
  let observer: Observer<unknown>;
  if (typeof args[0] === "function") {
    observer = {
      next: args[0] as (s: unknown) => void,
      error: args[1] as (e: FirestoreError) => void,
      complete: args[2] as () => void,
    };
  } else {
    observer = (args[0] ?? {}) as Observer<unknown>;
  }
  let active = true;
  const next = (snapshot: unknown) => {
    if (active) observer.next?.(snapshot);
  };
  const fail = (error: FirestoreError) => {
    if (!active) return;
    active = false;
    if (observer.error) observer.error(error);
    else console.error("Uncaught error in snapshot listener:", error);
  };
  const db = target.firestore;
  let stop: () => void;
  if (target instanceof DocumentReference) {
    stop = connection(db).listen(
      { path: target.path },
      (m: ServerMessage) => next(documentSnapshot(db, target.path, m.doc ?? null)),
      fail,
    );
  } else {
    let wire: Record<string, unknown>;
    try {
      wire = encodeQuery(target);
    } catch (e) {
      queueMicrotask(() => fail(e as FirestoreError));
      return () => {
        active = false;
      };
    }
    const view = new QueryView(target);
    stop = connection(db).listen(
      { query: wire },
      (m: ServerMessage) => next(view.apply(m.changes ?? [], !!m.initial)),
      fail,
    );
  }
  return () => {
    active = false;
    stop();
  };
}

// ---- writes ----

async function commit(db: Firestore, writes: WireWrite[]): Promise<void> {
  if (writes.length === 0) return;
  await call(db, "commit", { writes });
}

export async function setDoc<T>(ref: DocumentReference<T>, data: unknown, options?: SetOptions): Promise<void> {
  await commit(ref.firestore, [encodeSet(ref as DocumentReference<unknown>, data, options)]);
}

export async function updateDoc<T>(
  ref: DocumentReference<T>,
  fieldsOrData: unknown,
  ...more: unknown[]
): Promise<void> {
  await commit(ref.firestore, [encodeUpdate(ref as DocumentReference<unknown>, fieldsOrData, more)]);
}

export async function deleteDoc<T>(ref: DocumentReference<T>): Promise<void> {
  await commit(ref.firestore, [encodeDelete(ref as DocumentReference<unknown>)]);
}

export async function addDoc<T>(coll: CollectionReference<T>, data: unknown): Promise<DocumentReference<T>> {
  const ref = new DocumentReference<T>(coll.firestore, `${coll.path}/${autoId()}`);
  await commit(coll.firestore, [
    { ...encodeSet(ref as DocumentReference<unknown>, data), precondition: { exists: false } },
  ]);
  return ref;
}

export class WriteBatch {
  private readonly writes: WireWrite[] = [];
  private committed = false;
  constructor(private readonly db: Firestore) {}
  set<T>(ref: DocumentReference<T>, data: unknown, options?: SetOptions): WriteBatch {
    this.check();
    this.writes.push(encodeSet(ref as DocumentReference<unknown>, data, options));
    return this;
  }
  update<T>(ref: DocumentReference<T>, fieldsOrData: unknown, ...more: unknown[]): WriteBatch {
    this.check();
    this.writes.push(encodeUpdate(ref as DocumentReference<unknown>, fieldsOrData, more));
    return this;
  }
  delete<T>(ref: DocumentReference<T>): WriteBatch {
    this.check();
    this.writes.push(encodeDelete(ref as DocumentReference<unknown>));
    return this;
  }
  async commit(): Promise<void> {
    this.check();
    this.committed = true;
    await commit(this.db, this.writes);
  }
  private check(): void {
    if (this.committed)
      throw new FirestoreError(
        "failed-precondition",
        "A write batch can no longer be used after commit() has been called.",
      );
  }
}

export function writeBatch(db: Firestore): WriteBatch {
  return new WriteBatch(db);
}

export class Transaction {
  /** @internal */ readonly _reads = new Map<string, number>();
  /** @internal */ readonly _writes: WireWrite[] = [];
  constructor(private readonly db: Firestore) {}
  async get<T>(ref: DocumentReference<T>): Promise<DocumentSnapshot<T>> {
    if (this._writes.length) {
      throw new FirestoreError(
        "invalid-argument",
        "Firestore transactions require all reads to be executed before all writes.",
      );
    }
    const answer = await call<{ document: WireDocument | null }>(this.db, "get", { path: ref.path });
    const version = answer.document?.updateTime ?? 0;
    const seen = this._reads.get(ref.path);
    if (seen !== undefined && seen !== version) {
      throw new FirestoreError("aborted", "The document changed while the transaction read it.");
    }
    this._reads.set(ref.path, version);
    return documentSnapshot<T>(this.db, ref.path, answer.document);
  }
  set<T>(ref: DocumentReference<T>, data: unknown, options?: SetOptions): Transaction {
    this._writes.push(encodeSet(ref as DocumentReference<unknown>, data, options));
    return this;
  }
  update<T>(ref: DocumentReference<T>, fieldsOrData: unknown, ...more: unknown[]): Transaction {
    this._writes.push(encodeUpdate(ref as DocumentReference<unknown>, fieldsOrData, more));
    return this;
  }
  delete<T>(ref: DocumentReference<T>): Transaction {
    this._writes.push(encodeDelete(ref as DocumentReference<unknown>));
    return this;
  }
  /** The writes with the read versions as preconditions (unwritten reads become checks). */
  /** @internal */ _commitWrites(): WireWrite[] {
    const writes = this._writes.map((w) => ({ ...w }));
    for (const [path, version] of this._reads) {
      const first = writes.find((w) => w.path === path);
      if (first) first.precondition = { ...((first.precondition as object) ?? {}), updateTime: version };
      else writes.push({ op: "verify", path, precondition: { updateTime: version } });
    }
    return writes;
  }
}

/** Runs `updateFunction` and commits its writes if nothing it read has changed; retried up to 5 times. */
export async function runTransaction<R>(
  db: Firestore,
  updateFunction: (transaction: Transaction) => Promise<R>,
  options?: { maxAttempts?: number },
): Promise<R> {
  const attempts = Math.max(1, options?.maxAttempts ?? 5);
  let last: unknown;
  for (let i = 0; i < attempts; i++) {
    const tx = new Transaction(db);
    try {
      const result = await updateFunction(tx);
      await commit(db, tx._commitWrites());
      return result;
    } catch (e) {
      last = e;
      if (!(e instanceof FirestoreError) || e.code !== "aborted") throw e;
    }
  }
  throw last;
}

/** Decodes server fields (tests and tools). */
export function _decodeFields(fields: WireDocument["fields"]): DocumentData {
  return decodeFields(fields);
}
