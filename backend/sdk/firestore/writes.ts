// Field values beyond plain ones (sentinels) and the encoding of writes for the server.
import { FirestoreError } from "./errors";
import { FieldPath, fieldPathString, fieldSegments, type DocumentReference } from "./references";
import { encodeValue, isPlainObject, type DocumentData, type WireValue } from "./values";

type SentinelKind = "serverTimestamp" | "increment" | "arrayUnion" | "arrayRemove" | "deleteField";

/** A value the server computes at commit time (or a field deletion). */
export class FieldValue {
  constructor(
    /** @internal */ readonly _kind: SentinelKind,
    /** @internal */ readonly _operand?: unknown,
  ) {}
  isEqual(other: FieldValue): boolean {
    return other instanceof FieldValue && other._kind === this._kind && other._operand === this._operand;
  }
}

export function serverTimestamp(): FieldValue {
  return new FieldValue("serverTimestamp");
}
export function increment(n: number): FieldValue {
  if (typeof n !== "number") throw new FirestoreError("invalid-argument", "increment() needs a number.");
  return new FieldValue("increment", n);
}
export function arrayUnion(...elements: unknown[]): FieldValue {
  return new FieldValue("arrayUnion", elements);
}
export function arrayRemove(...elements: unknown[]): FieldValue {
  return new FieldValue("arrayRemove", elements);
}
export function deleteField(): FieldValue {
  return new FieldValue("deleteField");
}

export interface SetOptions {
  merge?: boolean;
  mergeFields?: (string | FieldPath)[];
}

export type WireWrite = Record<string, unknown>;

interface Extracted {
  transforms: { field: string[]; kind: string; value?: WireValue }[];
  deletes: string[][];
}

/** Takes the sentinels out of `data` (recursively), returning what is left. */
function extract(data: unknown, at: string[], out: Extracted, allowDelete: boolean): unknown {
  if (data instanceof FieldValue) {
    if (at.length === 0)
      throw new FirestoreError("invalid-argument", "A field value sentinel cannot be the whole document.");
    if (data._kind === "deleteField") {
      if (!allowDelete) {
        throw new FirestoreError(
          "invalid-argument",
          `deleteField() can only be used with update() and set() with {merge: true} (found in field ${at.join(".")}).`,
        );
      }
      out.deletes.push(at);
    } else {
      const t: Extracted["transforms"][number] = { field: at, kind: data._kind };
      if (data._kind === "increment") t.value = encodeValue(data._operand, at.join("."));
      if (data._kind === "arrayUnion" || data._kind === "arrayRemove")
        t.value = encodeValue(data._operand, at.join("."));
      out.transforms.push(t);
    }
    return undefined;
  }
  if (data && typeof data === "object" && !Array.isArray(data) && isPlainObject(data)) {
    const rest: DocumentData = {};
    for (const [k, v] of Object.entries(data)) {
      const left = extract(v, [...at, k], out, allowDelete);
      if (left !== undefined || !(v instanceof FieldValue)) rest[k] = left;
    }
    return rest;
  }
  if (Array.isArray(data)) {
    for (const v of data) {
      if (v instanceof FieldValue)
        throw new FirestoreError(
          "invalid-argument",
          `Field value sentinels cannot be used inside arrays (field ${at.join(".")}).`,
        );
    }
  }
  return data;
}

function checkData(data: unknown, what: string): asserts data is DocumentData {
  if (!data || typeof data !== "object" || Array.isArray(data) || !isPlainObject(data)) {
    throw new FirestoreError("invalid-argument", `${what}() called with invalid data. Data must be an object.`);
  }
}

export function encodeSet(ref: DocumentReference<unknown>, data: unknown, options?: SetOptions): WireWrite {
  checkData(data, "setDoc");
  const merge = !!options?.merge || !!options?.mergeFields;
  const ex: Extracted = { transforms: [], deletes: [] };
  const rest = extract(data, [], ex, merge) as DocumentData;
  const write: WireWrite = { op: "set", path: ref.path, data: encodeValue(rest, "") };
  if (options?.mergeFields) write.mergeFields = options.mergeFields.map((f) => fieldPathString(fieldSegments(f)));
  else if (merge) write.merge = true;
  if (ex.transforms.length) write.transforms = ex.transforms.map((t) => ({ ...t, field: fieldPathString(t.field) }));
  if (ex.deletes.length) write.deletes = ex.deletes.map(fieldPathString);
  return write;
}

export function encodeUpdate(ref: DocumentReference<unknown>, fieldsOrData: unknown, rest: unknown[]): WireWrite {
  const pairs: [string[], unknown][] = [];
  if (typeof fieldsOrData === "string" || fieldsOrData instanceof FieldPath) {
    if (rest.length % 2 !== 1)
      throw new FirestoreError("invalid-argument", "updateDoc() needs a value for every field.");
    pairs.push([fieldSegments(fieldsOrData), rest[0]]);
    for (let i = 1; i < rest.length; i += 2) pairs.push([fieldSegments(rest[i] as string | FieldPath), rest[i + 1]]);
  } else {
    checkData(fieldsOrData, "updateDoc");
    for (const [k, v] of Object.entries(fieldsOrData)) pairs.push([fieldSegments(k), v]);
  }
  const ex: Extracted = { transforms: [], deletes: [] };
  const fields: Record<string, WireValue> = {};
  for (const [segments, value] of pairs) {
    if (value === undefined)
      throw new FirestoreError(
        "invalid-argument",
        `Unsupported field value: undefined (found in field ${segments.join(".")}).`,
      );
    const left = extract(value, segments, ex, true);
    if (value instanceof FieldValue) continue;
    fields[fieldPathString(segments)] = encodeValue(left, segments.join("."));
  }
  const write: WireWrite = { op: "update", path: ref.path, fields };
  if (ex.transforms.length) write.transforms = ex.transforms.map((t) => ({ ...t, field: fieldPathString(t.field) }));
  if (ex.deletes.length) write.deletes = ex.deletes.map(fieldPathString);
  return write;
}

export function encodeDelete(ref: DocumentReference<unknown>): WireWrite {
  return { op: "delete", path: ref.path };
}
