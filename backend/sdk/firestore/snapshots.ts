// Snapshots of documents and query results, and the bookkeeping that keeps a live query's result.
import type { WireDocument } from "./connection";
import { DocumentReference, FieldPath, fieldSegments, type Firestore, type Query, type QueryOrder } from "./references";
import { compareValues, decodeFields, valueAt, type DocumentData } from "./values";

export interface SnapshotMetadata {
  readonly hasPendingWrites: boolean;
  readonly fromCache: boolean;
}
const METADATA: SnapshotMetadata = Object.freeze({ hasPendingWrites: false, fromCache: false });

export class DocumentSnapshot<T = DocumentData> {
  readonly metadata = METADATA;
  constructor(
    readonly ref: DocumentReference<T>,
    /** @internal */ readonly _data: DocumentData | null,
    /** @internal */ readonly _updateTime = 0,
  ) {}
  get id(): string {
    return this.ref.id;
  }
  exists(): this is QueryDocumentSnapshot<T> {
    return this._data !== null;
  }
  /** The fields (a fresh copy), or undefined when the document does not exist. */
  data(): T | undefined {
    return this._data === null ? undefined : (structuredCloneData(this._data) as T);
  }
  get(field: string | FieldPath): unknown {
    return this._data === null ? undefined : valueAt(this._data, fieldSegments(field));
  }
}

export class QueryDocumentSnapshot<T = DocumentData> extends DocumentSnapshot<T> {
  override data(): T {
    return super.data() as T;
  }
}

export type DocumentChangeType = "added" | "removed" | "modified";
export interface DocumentChange<T = DocumentData> {
  readonly type: DocumentChangeType;
  readonly doc: QueryDocumentSnapshot<T>;
  readonly oldIndex: number;
  readonly newIndex: number;
}

export class QuerySnapshot<T = DocumentData> {
  readonly metadata = METADATA;
  constructor(
    readonly query: Query<T>,
    readonly docs: QueryDocumentSnapshot<T>[],
    private readonly changes: DocumentChange<T>[],
  ) {}
  get size(): number {
    return this.docs.length;
  }
  get empty(): boolean {
    return this.docs.length === 0;
  }
  forEach(callback: (doc: QueryDocumentSnapshot<T>) => void, thisArg?: unknown): void {
    this.docs.forEach((d) => callback.call(thisArg, d));
  }
  docChanges(): DocumentChange<T>[] {
    return this.changes;
  }
}

function structuredCloneData(data: DocumentData): DocumentData {
  const copy = (v: unknown): unknown => {
    if (Array.isArray(v)) return v.map(copy);
    if (v && typeof v === "object" && Object.getPrototypeOf(v) === Object.prototype) {
      const out: DocumentData = {};
      for (const [k, x] of Object.entries(v)) out[k] = copy(x);
      return out;
    }
    return v; // Timestamps are immutable
  };
  return copy(data) as DocumentData;
}

export function documentSnapshot<T>(
  firestore: Firestore,
  path: string,
  wire: WireDocument | null,
): DocumentSnapshot<T> {
  const ref = new DocumentReference<T>(firestore, path);
  return new DocumentSnapshot<T>(ref, wire ? decodeFields(wire.fields) : null, wire?.updateTime ?? 0);
}

const INEQUALITIES = new Set(["<", "<=", ">", ">=", "!=", "not-in"]);

/** The full ordering the server applies: inequality field first when unordered, then the document id. */
export function effectiveOrder(q: Query<unknown>): QueryOrder[] {
  const order = [...q._orderBy];
  const inequality = q._filters.find((f) => INEQUALITIES.has(f.op));
  if (order.length === 0 && inequality) order.push({ field: inequality.field, direction: "asc" });
  const last = order.length ? order[order.length - 1] : null;
  if (!last || last.field.join(".") !== "__name__")
    order.push({ field: ["__name__"], direction: last?.direction ?? "asc" });
  return order;
}

/** Orders documents as the query does. */
export function comparator(q: Query<unknown>): (a: DocumentSnapshot<unknown>, b: DocumentSnapshot<unknown>) => number {
  const order = effectiveOrder(q);
  return (a, b) => {
    for (const o of order) {
      let c: number;
      if (o.field.length === 1 && o.field[0] === "__name__")
        c = a.ref.path < b.ref.path ? -1 : a.ref.path > b.ref.path ? 1 : 0;
      else c = compareValues(valueAt(a._data ?? {}, o.field), valueAt(b._data ?? {}, o.field));
      if (c) return o.direction === "desc" ? -c : c;
    }
    return 0;
  };
}

/** The live result of one query listener: applies the server's change lists and makes snapshots. */
export class QueryView<T = DocumentData> {
  private docs: QueryDocumentSnapshot<T>[] = [];
  private readonly compare: (a: DocumentSnapshot<unknown>, b: DocumentSnapshot<unknown>) => number;

  constructor(private readonly q: Query<T>) {
    this.compare = comparator(q as unknown as Query<unknown>);
  }

  /** Applies one server message (initial = a whole new result) and returns the new snapshot. */
  apply(
    changes: { type: "added" | "modified" | "removed"; doc?: WireDocument; path?: string }[],
    initial: boolean,
  ): QuerySnapshot<T> {
    const before = this.docs;
    const byPath = new Map<string, QueryDocumentSnapshot<T>>(initial ? [] : before.map((d) => [d.ref.path, d]));
    for (const c of changes) {
      if (c.type === "removed") byPath.delete(c.path ?? c.doc?.path ?? "");
      else if (c.doc) {
        const ref = new DocumentReference<T>(this.q.firestore, c.doc.path);
        byPath.set(c.doc.path, new QueryDocumentSnapshot<T>(ref, decodeFields(c.doc.fields), c.doc.updateTime));
      }
    }
    const after = [...byPath.values()].sort(this.compare);
    this.docs = after;
    return new QuerySnapshot<T>(this.q, after, diff(before, after));
  }
}

/** The changes that turn `before` into `after` (removals first, then additions and modifications). */
export function diff<T>(before: QueryDocumentSnapshot<T>[], after: QueryDocumentSnapshot<T>[]): DocumentChange<T>[] {
  const out: DocumentChange<T>[] = [];
  const afterIndex = new Map(after.map((d, i) => [d.ref.path, i]));
  const beforeIndex = new Map(before.map((d, i) => [d.ref.path, i]));
  let shift = 0;
  before.forEach((d, i) => {
    if (!afterIndex.has(d.ref.path)) {
      out.push({ type: "removed", doc: d, oldIndex: i - shift, newIndex: -1 });
      shift++;
    }
  });
  after.forEach((d, i) => {
    const old = beforeIndex.get(d.ref.path);
    if (old === undefined) out.push({ type: "added", doc: d, oldIndex: -1, newIndex: i });
    else if (before[old]._updateTime !== d._updateTime)
      out.push({ type: "modified", doc: d, oldIndex: old, newIndex: i });
  });
  return out;
}
