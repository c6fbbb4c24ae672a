// Server functions: a callable is a POST of {"data": …} to /v1/functions/<region>/<name>, answered with
// {"result": …} or, with an error status, {"error": {"status", "message"}}.

import type { App } from "./app";
import { getToken } from "./internal/token";

export interface Functions {
  readonly app: App;
  readonly region: string;
}

export interface HttpsCallableResult<T> {
  readonly data: T;
}

export type HttpsCallable<Req, Res> = (data?: Req) => Promise<HttpsCallableResult<Res>>;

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

const instances = new Map<string, Functions>();

export function getFunctions(app: App, region = "us-central1"): Functions {
  const key = `${app.name}|${region}`;
  let fns = instances.get(key);
  if (!fns) {
    fns = Object.freeze({ app, region });
    instances.set(key, fns);
  }
  return fns;
}

const STATUS_BY_HTTP: Record<number, string> = {
  400: "invalid-argument", 401: "unauthenticated", 403: "permission-denied", 404: "not-found", 409: "aborted",
  429: "resource-exhausted", 499: "cancelled", 500: "internal", 501: "unimplemented", 503: "unavailable",
  504: "deadline-exceeded",
};

function codeOf(status: string): string {
  return `functions/${status.toLowerCase().replace(/_/g, "-")}`;
}

export function httpsCallable<Req = unknown, Res = unknown>(functions: Functions, name: string): HttpsCallable<Req, Res> {
  const url = `${functions.app.backendOrigin}/v1/functions/${encodeURIComponent(functions.region)}/${encodeURIComponent(name)}`;
  return async (data?: Req) => {
    const headers: Record<string, string> = { "Content-Type": "application/json" };
    const token = await getToken(functions.app);
    if (token) headers.Authorization = `Bearer ${token}`;
    let response: Response;
    try {
      response = await fetch(url, { method: "POST", headers, body: JSON.stringify({ data: data ?? null }) });
    } catch (err) {
      throw new FunctionsError("functions/internal", "internal", err);
    }
    let body: unknown = null;
    try {
      body = await response.json();
    } catch {
      body = null;
    }
    const record = (body && typeof body === "object" ? body : {}) as { result?: unknown; error?: { status?: string; message?: string; details?: unknown } };
    if (!response.ok || record.error) {
      const status = record.error?.status ?? STATUS_BY_HTTP[response.status] ?? "unknown";
      const message = record.error?.message ?? status.toLowerCase();
      throw new FunctionsError(codeOf(status), message, record.error?.details);
    }
    if (!("result" in record)) throw new FunctionsError("functions/internal", "Response is missing data field.");
    return { data: record.result as Res };
  };
}
