// One HTTP request to uvo-backend, as every SDK module sends it: a JSON or raw body, the signed-in user's ID
// token as a bearer header, an optional time limit, and the answer read whole. Each module turns failures
// into its own error type through `RequestErrors`.

export interface BackendRequest {
  /** POST when a body is given, else GET, unless named here. */
  method?: "GET" | "POST" | "DELETE";
  /** A body sent as JSON. */
  json?: unknown;
  /** A body sent as it is, with `contentType`. */
  body?: BodyInit;
  contentType?: string;
  /** The ID token, sent as "Authorization: Bearer <token>"; nothing is sent when it is empty. */
  token?: string | null;
  /** Milliseconds before the request is given up, reading the answer included. */
  timeoutMs?: number;
  /** "bytes" keeps a successful answer's body as bytes instead of parsing it as JSON. */
  read?: "json" | "bytes";
}

export interface Answer {
  status: number;
  ok: boolean;
  /** The body parsed as JSON; undefined when it is not JSON (and for a successful "bytes" read). */
  json: unknown;
  /** The body as bytes, for a successful "bytes" read; else null. */
  bytes: ArrayBuffer | null;
}

export interface RequestErrors {
  /** The error for a request that got no complete answer; `timedOut` when the time limit ended it. */
  unreachable(cause: unknown, timedOut: boolean): Error;
  /** The error that a complete answer stands for, or null when it is a success. */
  rejected(answer: Answer): Error | null;
}

function parseJson(bytes: ArrayBuffer): unknown {
  try {
    return JSON.parse(new TextDecoder().decode(bytes));
  } catch {
    return undefined;
  }
}

/** Sends `request` to `url`; completes with the answer, or rejects with the error `errors` makes of a failure. */
export async function request(url: string, request: BackendRequest, errors: RequestErrors): Promise<Answer> {
  const headers: Record<string, string> = {};
  let body: BodyInit | undefined;
  if (request.json !== undefined) {
    headers["Content-Type"] = "application/json";
    body = JSON.stringify(request.json);
  } else if (request.body !== undefined) {
    if (request.contentType) headers["Content-Type"] = request.contentType;
    body = request.body;
  }
  if (request.token) headers.Authorization = `Bearer ${request.token}`;
  const controller = request.timeoutMs === undefined ? null : new AbortController();
  const timer = controller ? setTimeout(() => controller.abort(), request.timeoutMs) : undefined;
  let response: Response;
  let raw: ArrayBuffer;
  try {
    response = await fetch(url, {
      method: request.method ?? (body === undefined ? "GET" : "POST"),
      headers,
      body,
      signal: controller?.signal,
    });
    raw = await response.arrayBuffer();
  } catch (cause) {
    throw errors.unreachable(cause, controller?.signal.aborted ?? false);
  } finally {
    if (timer !== undefined) clearTimeout(timer);
  }
  const keepBytes = request.read === "bytes" && response.ok;
  const answer: Answer = {
    status: response.status,
    ok: response.ok,
    json: keepBytes ? undefined : parseJson(raw),
    bytes: keepBytes ? raw : null,
  };
  const failure = errors.rejected(answer);
  if (failure) throw failure;
  return answer;
}
