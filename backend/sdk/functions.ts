// Server functions: a callable is a POST of {"data": …} to /v1/functions/<region>/<name> with the signed-in
// user's ID token, answered with {"result": …} or, with an error status, {"error": {"status", "message",
// "details"?}}. A failure rejects with a FunctionsError whose `code` is "functions/" + the status in lower
// case with dashes and whose message is the server's own text.

import type { App } from "./app";
import { request, type Answer } from "./internal/request";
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
  "OK",
  "CANCELLED",
  "UNKNOWN",
  "INVALID_ARGUMENT",
  "DEADLINE_EXCEEDED",
  "NOT_FOUND",
  "ALREADY_EXISTS",
  "PERMISSION_DENIED",
  "RESOURCE_EXHAUSTED",
  "FAILED_PRECONDITION",
  "ABORTED",
  "OUT_OF_RANGE",
  "UNIMPLEMENTED",
  "INTERNAL",
  "UNAVAILABLE",
  "DATA_LOSS",
  "UNAUTHENTICATED",
]);

/** The status an HTTP status stands for when the answer carries none. */
const STATUS_BY_HTTP: Record<number, string> = {
  400: "INVALID_ARGUMENT",
  401: "UNAUTHENTICATED",
  403: "PERMISSION_DENIED",
  404: "NOT_FOUND",
  409: "ABORTED",
  429: "RESOURCE_EXHAUSTED",
  499: "CANCELLED",
  500: "INTERNAL",
  501: "UNIMPLEMENTED",
  503: "UNAVAILABLE",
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

/** The answer's body when it is a JSON object, else null. */
function wireAnswer(json: unknown): WireAnswer | null {
  return json && typeof json === "object" && !Array.isArray(json) ? (json as WireAnswer) : null;
}

const callErrors = {
  unreachable(cause: unknown, timedOut: boolean): FunctionsError {
    if (timedOut) return new FunctionsError("functions/deadline-exceeded", "deadline-exceeded");
    return new FunctionsError("functions/internal", "internal", cause);
  },
  rejected({ status, json }: Answer): FunctionsError | null {
    const body = wireAnswer(json);
    const failure = errorOf(status, body);
    if (failure) return failure;
    if (!body || !("result" in body || "data" in body)) {
      return new FunctionsError("functions/internal", "Response is missing data field.");
    }
    return null;
  },
};

/** A function that calls the server function `name` in the handle's region. */
export function httpsCallable<Req = unknown, Res = unknown>(
  functions: Functions,
  name: string,
  options: HttpsCallableOptions = {},
): HttpsCallable<Req, Res> {
  const url = `${functions.app.backendOrigin}/v1/functions/${encodeURIComponent(functions.region)}/${encodeURIComponent(name)}`;
  const timeout = options.timeout ?? DEFAULT_TIMEOUT_MS;
  return async (data?: Req | null) => {
    const token = await getToken(functions.app);
    const answer = await request(
      url,
      { json: { data: data === undefined ? null : data }, token, timeoutMs: timeout },
      callErrors,
    );
    const body = answer.json as WireAnswer;
    return { data: ("result" in body ? body.result : body.data) as Res };
  };
}
