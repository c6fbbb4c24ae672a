// Values on the wire (see backend/PROTOCOL.md) and their order, the same as the server's:
// null < booleans < numbers < timestamps < strings < arrays < maps.
import { FirestoreError } from "./errors";
import { Timestamp } from "./timestamp";

export type WireValue = null | boolean | number | string | WireValue[] | { [key: string]: WireValue };

/** Fields of a document as the application sees them. */
export type DocumentData = { [field: string]: any }; // eslint-disable-line @typescript-eslint/no-explicit-any

/** Encodes one plain value (sentinels must have been taken out before). */
export function encodeValue(value: unknown, where: string): WireValue {
  if (value === null) return null;
  if (typeof value === "boolean" || typeof value === "string") return value;
  if (typeof value === "number") {
    if (Number.isNaN(value)) return { $double: "NaN" };
    if (value === Infinity) return { $double: "Infinity" };
    if (value === -Infinity) return { $double: "-Infinity" };
    if (Number.isInteger(value) && !Number.isSafeInteger(value)) return { $double: value };
    if (!Number.isInteger(value)) return { $double: value };
    return value;
  }
  if (value instanceof Timestamp) return { $timestamp: { seconds: value.seconds, nanos: value.nanoseconds } };
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) throw new FirestoreError("invalid-argument", `Invalid Date in ${where}.`);
    const t = Timestamp.fromDate(value);
    return { $timestamp: { seconds: t.seconds, nanos: t.nanoseconds } };
  }
  if (Array.isArray(value)) {
    return value.map((v, i) => {
      if (Array.isArray(v)) throw new FirestoreError("invalid-argument", `Nested arrays are not supported (${where}).`);
      return encodeValue(v, `${where}[${i}]`);
    });
  }
  if (typeof value === "object" && isPlainObject(value)) {
    const out: { [key: string]: WireValue } = {};
    for (const [k, v] of Object.entries(value as Record<string, unknown>)) {
      if (v === undefined)
        throw new FirestoreError(
          "invalid-argument",
          `Unsupported field value: undefined (found in field ${where ? where + "." : ""}${k}).`,
        );
      out[k] = encodeValue(v, where ? `${where}.${k}` : k);
    }
    const keys = Object.keys(out);
    if (keys.length === 1 && keys[0].startsWith("$")) return { $map: out };
    return out;
  }
  throw new FirestoreError(
    "invalid-argument",
    `Unsupported field value in ${where || "document"}: ${describe(value)}.`,
  );
}

/** Decodes one wire value. */
export function decodeValue(value: WireValue): unknown {
  if (value === null || typeof value !== "object") return value;
  if (Array.isArray(value)) return value.map(decodeValue);
  const keys = Object.keys(value);
  if (keys.length === 1) {
    const body = value[keys[0]] as WireValue;
    if (keys[0] === "$timestamp") {
      const t = body as { seconds: number; nanos: number };
      return new Timestamp(t.seconds, t.nanos);
    }
    if (keys[0] === "$double") return typeof body === "number" ? body : Number(body);
    if (keys[0] === "$map") return decodeFields(body as { [key: string]: WireValue });
  }
  return decodeFields(value);
}

export function decodeFields(fields: { [key: string]: WireValue }): DocumentData {
  const out: DocumentData = {};
  for (const [k, v] of Object.entries(fields)) out[k] = decodeValue(v);
  return out;
}

export function isPlainObject(value: object): boolean {
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function describe(value: unknown): string {
  if (typeof value === "object" && value) return `a custom ${value.constructor?.name ?? "object"} object`;
  return String(typeof value);
}

function rank(v: unknown): number {
  if (v === null || v === undefined) return 0;
  if (typeof v === "boolean") return 1;
  if (typeof v === "number") return 2;
  if (v instanceof Timestamp) return 3;
  if (typeof v === "string") return 4;
  if (Array.isArray(v)) return 5;
  return 6;
}

function compareStrings(a: string, b: string): number {
  // UTF-8 byte order, as the server compares.
  const x = new TextEncoder().encode(a);
  const y = new TextEncoder().encode(b);
  const n = Math.min(x.length, y.length);
  for (let i = 0; i < n; i++) if (x[i] !== y[i]) return x[i] < y[i] ? -1 : 1;
  return x.length === y.length ? 0 : x.length < y.length ? -1 : 1;
}

/** Orders two decoded values across types as the server does (-1, 0, 1). */
export function compareValues(a: unknown, b: unknown): number {
  const ra = rank(a);
  const rb = rank(b);
  if (ra !== rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0:
      return 0;
    case 1:
      return a === b ? 0 : a ? 1 : -1;
    case 2: {
      const x = a as number;
      const y = b as number;
      if (Number.isNaN(x) || Number.isNaN(y)) return Number.isNaN(x) && Number.isNaN(y) ? 0 : Number.isNaN(x) ? -1 : 1;
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case 3: {
      const x = a as Timestamp;
      const y = b as Timestamp;
      if (x.seconds !== y.seconds) return x.seconds < y.seconds ? -1 : 1;
      return x.nanoseconds === y.nanoseconds ? 0 : x.nanoseconds < y.nanoseconds ? -1 : 1;
    }
    case 4:
      return compareStrings(a as string, b as string);
    case 5: {
      const x = a as unknown[];
      const y = b as unknown[];
      for (let i = 0; i < Math.min(x.length, y.length); i++) {
        const c = compareValues(x[i], y[i]);
        if (c) return c;
      }
      return x.length === y.length ? 0 : x.length < y.length ? -1 : 1;
    }
    default: {
      const x = Object.keys(a as object).sort(compareStrings);
      const y = Object.keys(b as object).sort(compareStrings);
      for (let i = 0; i < Math.min(x.length, y.length); i++) {
        const k = compareStrings(x[i], y[i]);
        if (k) return k;
        const c = compareValues((a as DocumentData)[x[i]], (b as DocumentData)[y[i]]);
        if (c) return c;
      }
      return x.length === y.length ? 0 : x.length < y.length ? -1 : 1;
    }
  }
}

/** The value at a dotted field path (segments), or undefined. */
export function valueAt(data: DocumentData, segments: string[]): unknown {
  let at: unknown = data;
  for (const s of segments) {
    if (at === null || typeof at !== "object" || Array.isArray(at) || at instanceof Timestamp) return undefined;
    at = (at as DocumentData)[s];
  }
  return at;
}
