// References, queries and their constraints.
import type { App } from "../app";
import type { Connection } from "./connection";
import { FirestoreError } from "./errors";
import type { DocumentData } from "./values";

export class Firestore {
  readonly type = "firestore";
  /** @internal */ _connection: Connection | null = null;
  constructor(readonly app: App) {}
  toJSON(): object {
    return { app: this.app.name, type: this.type };
  }
}

/** A field path given as segments (new FieldPath("a", "b.c")). */
export class FieldPath {
  readonly segments: string[];
  constructor(...segments: string[]) {
    if (segments.length === 0 || segments.some((s) => typeof s !== "string" || s === "")) {
      throw new FirestoreError("invalid-argument", "Invalid field path: segments must be non-empty strings.");
    }
    this.segments = segments;
  }
  isEqual(other: FieldPath): boolean {
    return other instanceof FieldPath && other.segments.join("\u0000") === this.segments.join("\u0000");
  }
}

/** The document id as a field (for orderBy/where on the id). */
export function documentId(): FieldPath {
  return new FieldPath("__name__");
}

/** Segments of a user-given field path ("a.b" means nested; FieldPath as given). */
export function fieldSegments(field: string | FieldPath): string[] {
  if (field instanceof FieldPath) return field.segments;
  if (typeof field !== "string" || field === "" || field.split(".").some((s) => s === "")) {
    throw new FirestoreError(
      "invalid-argument",
      `Invalid field path (${String(field)}). Paths must not be empty, begin with '.', end with '.', or contain '..'.`,
    );
  }
  return field.split(".");
}

/** The server's escaped form of segments ("a.`b.c`"). */
export function fieldPathString(segments: string[]): string {
  return segments
    .map((s) => (/^[A-Za-z_][A-Za-z_0-9]*$/.test(s) ? s : "`" + s.replace(/[`\\]/g, (m) => "\\" + m) + "`"))
    .join(".");
}

function splitPath(path: string): string[] {
  return path.split("/").filter((s) => s !== "");
}

export class DocumentReference<T = DocumentData> {
  readonly type = "document";
  constructor(
    readonly firestore: Firestore,
    readonly path: string,
  ) {}
  get id(): string {
    const parts = splitPath(this.path);
    return parts[parts.length - 1];
  }
  get parent(): CollectionReference<T> {
    const parts = splitPath(this.path);
    return new CollectionReference<T>(this.firestore, parts.slice(0, -1).join("/"));
  }
  withConverter(): DocumentReference<T> {
    return this;
  }
  isEqual(other: DocumentReference<T>): boolean {
    return other instanceof DocumentReference && other.path === this.path && other.firestore === this.firestore;
  }
}

export type WhereFilterOp =
  "<" | "<=" | "==" | "!=" | ">=" | ">" | "array-contains" | "in" | "not-in" | "array-contains-any";
export type OrderByDirection = "asc" | "desc";

export interface QueryFilter {
  field: string[];
  op: WhereFilterOp;
  value: unknown;
}
export interface QueryOrder {
  field: string[];
  direction: OrderByDirection;
}

export class Query<T = DocumentData> {
  readonly type: "query" | "collection" = "query";
  constructor(
    readonly firestore: Firestore,
    /** @internal */ readonly _collection: string,
    /** @internal */ readonly _filters: QueryFilter[] = [],
    /** @internal */ readonly _orderBy: QueryOrder[] = [],
    /** @internal */ readonly _limit: number | null = null,
  ) {}
  withConverter(): Query<T> {
    return this;
  }
}

export class CollectionReference<T = DocumentData> extends Query<T> {
  override readonly type = "collection";
  constructor(
    firestore: Firestore,
    readonly path: string,
  ) {
    super(firestore, path);
  }
  get id(): string {
    const parts = splitPath(this.path);
    return parts[parts.length - 1];
  }
  get parent(): DocumentReference | null {
    const parts = splitPath(this.path);
    return parts.length > 1 ? new DocumentReference(this.firestore, parts.slice(0, -1).join("/")) : null;
  }
}

const ID_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

/** A new random 20-character document id. */
export function autoId(): string {
  const bytes = new Uint8Array(40);
  globalThis.crypto.getRandomValues(bytes);
  let id = "";
  for (const b of bytes) {
    if (b >= 248) continue; // 248 = 62 * 4: keep the choice uniform
    id += ID_ALPHABET[b % 62];
    if (id.length === 20) return id;
  }
  return id + autoId().slice(0, 20 - id.length);
}

function checkSegments(parts: string[], what: string, full: string): void {
  for (const p of parts) {
    if (p === "." || p === ".." || (p.startsWith("__") && p.endsWith("__") && p.length >= 4)) {
      throw new FirestoreError("invalid-argument", `Invalid ${what} path "${full}".`);
    }
  }
}

type Parent = Firestore | CollectionReference<unknown> | DocumentReference<unknown>;

function join(parent: Parent, path: string | undefined, more: string[]): { firestore: Firestore; parts: string[] } {
  const firestore = parent instanceof Firestore ? parent : parent.firestore;
  const base = parent instanceof Firestore ? [] : splitPath(parent.path);
  const extra = [path, ...more]
    .filter((p): p is string => p !== undefined)
    .flatMap((p) => {
      if (typeof p !== "string" || p === "")
        throw new FirestoreError("invalid-argument", "Path segments must be non-empty strings.");
      return splitPath(p);
    });
  return { firestore, parts: [...base, ...extra] };
}

/** A document reference: doc(db, "users", uid), doc(collectionRef) for a new auto id, doc(ref, "sub/x"). */
export function doc(parent: Parent, path?: string, ...pathSegments: string[]): DocumentReference {
  const extra = path === undefined && parent instanceof CollectionReference ? autoId() : path;
  const { firestore, parts } = join(parent, extra, pathSegments);
  if (parts.length === 0 || parts.length % 2 !== 0) {
    throw new FirestoreError(
      "invalid-argument",
      `Invalid document reference. Document references must have an even number of segments, but ${parts.join("/")} has ${parts.length}.`,
    );
  }
  checkSegments(parts, "document", parts.join("/"));
  return new DocumentReference(firestore, parts.join("/"));
}

/** A collection reference: collection(db, "users"), collection(db, "users", uid, "songs"). */
export function collection(parent: Parent, path: string, ...pathSegments: string[]): CollectionReference {
  const { firestore, parts } = join(parent, path, pathSegments);
  if (parts.length % 2 !== 1) {
    throw new FirestoreError(
      "invalid-argument",
      `Invalid collection reference. Collection references must have an odd number of segments, but ${parts.join("/")} has ${parts.length}.`,
    );
  }
  checkSegments(parts, "collection", parts.join("/"));
  return new CollectionReference(firestore, parts.join("/"));
}

export class QueryConstraint {
  constructor(
    readonly type: "where" | "orderBy" | "limit",
    /** @internal */ readonly _apply: (q: Query<unknown>) => Query<unknown>,
  ) {}
}

export function where(field: string | FieldPath, op: WhereFilterOp, value: unknown): QueryConstraint {
  const segments = fieldSegments(field);
  return new QueryConstraint(
    "where",
    (q) => new Query(q.firestore, q._collection, [...q._filters, { field: segments, op, value }], q._orderBy, q._limit),
  );
}

export function orderBy(field: string | FieldPath, direction: OrderByDirection = "asc"): QueryConstraint {
  const segments = fieldSegments(field);
  if (direction !== "asc" && direction !== "desc")
    throw new FirestoreError("invalid-argument", `Invalid orderBy direction "${String(direction)}".`);
  return new QueryConstraint(
    "orderBy",
    (q) => new Query(q.firestore, q._collection, q._filters, [...q._orderBy, { field: segments, direction }], q._limit),
  );
}

export function limit(n: number): QueryConstraint {
  if (!Number.isInteger(n) || n <= 0)
    throw new FirestoreError("invalid-argument", `Invalid limit ${n}: it must be a positive integer.`);
  return new QueryConstraint("limit", (q) => new Query(q.firestore, q._collection, q._filters, q._orderBy, n));
}

/** A query of `base` narrowed by constraints. */
export function query<T = DocumentData>(base: Query<T>, ...constraints: QueryConstraint[]): Query<T> {
  let q = base as unknown as Query<unknown>;
  for (const c of constraints) q = c._apply(q);
  return q as unknown as Query<T>;
}
