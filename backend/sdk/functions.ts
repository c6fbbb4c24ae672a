// Server functions: a callable is a POST of {"data": …} to /v1/functions/<region>/<name> with the signed-in
// user's ID token, answered with {"result": …} or, with an error status, {"error": {"status", "message",
// "details"?}}. A failure rejects with a FunctionsError whose `code` is "functions/" + the status in lower
// case with dashes and whose message is the server's own text.

import type { App } from "./app";
import { getToken } from "./internal/token";

export interface Functions {
  readonly app: App;
  readonly region: string;
}

export interface HttpsCallableResult<T> {
  readonly data: T;
}

export interface HttpsCallableOptions {
  /** Milliseconds before the call gives up with "functions/deadline-exceeded" (70,000 by default). */
  timeout?: number;
}

export type HttpsCallable<Req, Res> = (data?: Req | null) => Promise<HttpsCallableResult<Res>>;

/** The error a callable rejects with: `code` is "functions/" + the status in lower case with dashes. */
export class FunctionsError extends Error {
  constructor(
    readonly code: string,
    message: string,
    readonly details?: unknown,
  ) {
    super(message);
    this.name = "FirebaseError";
  }
}

const DEFAULT_REGION = "us-central1";
const DEFAULT_TIMEOUT_MS = 70_000;

const instances = new Map<string, Functions>();

/** The functions handle of `app` for `region` (one per app and region). */
export function getFunctions(app: App, region: string = DEFAULT_REGION): Functions {
  const key = `${app.name}|${region}`;
  let fns = instances.get(key);
  if (!fns) {
    fns = Object.freeze({ app, region });
    instances.set(key, fns);
  }
  return fns;
}

/** The error codes of the callable protocol, in their wire spelling. */
const KNOWN_STATUSES = new Set([
  "OK", "CANCELLED", "UNKNOWN", "INVALID_ARGUMENT", "DEADLINE_EXCEEDED", "NOT_FOUND", "ALREADY_EXISTS",
  "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION", "ABORTED", "OUT_OF_RANGE", "UNIMPLEMENTED",
  "INTERNAL", "UNAVAILABLE", "DATA_LOSS", "UNAUTHENTICATED",
]);

/** The status an HTTP status stands for when the answer carries none. */
const STATUS_BY_HTTP: Record<number, string> = {
  400: "INVALID_ARGUMENT", 401: "UNAUTHENTICATED", 403: "PERMISSION_DENIED", 404: "NOT_FOUND", 409: "ABORTED",
  429: "RESOURCE_EXHAUSTED", 499: "CANCELLED", 500: "INTERNAL", 501: "UNIMPLEMENTED", 503: "UNAVAILABLE",
  504: "DEADLINE_EXCEEDED",
};

function codeOf(status: string): string {
  return `functions/${status.toLowerCase().replace(/_/g, "-")}`;
}

interface WireAnswer {
  result?: unknown;
  data?: unknown;
  error?: { status?: unknown; message?: unknown; details?: unknown };
}

/** The error an answer carries, or null for a success. */
function errorOf(httpStatus: number, body: WireAnswer | null): FunctionsError | null {
  const ok = httpStatus >= 200 && httpStatus < 300;
  if (ok && !body?.error) return null;
  let status = STATUS_BY_HTTP[httpStatus] ?? (ok ? "OK" : "UNKNOWN");
  let message: string | undefined;
  let details: unknown;
  const error = body?.error;
  if (error && typeof error === "object") {
    if (typeof error.status === "string") status = KNOWN_STATUSES.has(error.status) ? error.status : "INTERNAL";
    if (typeof error.message === "string") message = error.message;
    details = error.details;
  }
  if (status === "OK") return null;
  return new FunctionsError(codeOf(status), message ?? codeOf(status).slice("functions/".length), details);
}

/** A function that calls the server function `name` in the handle's region. */
export function httpsCallable<Req = unknown, Res = unknown>(
  functions: Functions,
  name: string,
  options: HttpsCallableOptions = {},
): HttpsCallable<Req, Res> {
  const url = `${functions.app.backendOrigin}/v1/functions/${encodeURIComponent(functions.region)}/${encodeURIComponent(name)}`;
  const timeout = options.timeout ?? DEFAULT_TIMEOUT_MS;
  return async (data?: Req | null) => {
    const headers: Record<string, string> = { "Content-Type": "application/json" };
    const token = await getToken(functions.app);
    if (token) headers.Authorization = `Bearer ${token}`;
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeout);
    let response: Response;
    let text: string;
    try {
      response = await fetch(url, {
        method: "POST",
        headers,
        body: JSON.stringify({ data: data === undefined ? null : data }),
        signal: controller.signal,
      });
      text = await response.text();
    } catch (err) {
      if (controller.signal.aborted) throw new FunctionsError("functions/deadline-exceeded", "deadline-exceeded");
      throw new FunctionsError("functions/internal", "internal", err);
    } finally {
      clearTimeout(timer);
    }
    let body: WireAnswer | null = null;
    try {
      const parsed: unknown = JSON.parse(text);
      if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) body = parsed as WireAnswer;
    } catch {
      body = null;
    }
    const failure = errorOf(response.status, body);
    if (failure) throw failure;
    if (!body || !("result" in body || "data" in body)) {
      throw new FunctionsError("functions/internal", "Response is missing data field.");
    }
    return { data: ("result" in body ? body.result : body.data) as Res };
  };
}
