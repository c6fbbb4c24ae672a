// One JSON request to uvo-backend's auth API; failures become AuthError with the server's code and text.

import { request, type Answer } from "../internal/request";
import { AuthError, messageFor } from "./errors";

interface ErrorBody {
  error?: { code?: string; message?: string; status?: string };
}

const authErrors = {
  unreachable: (cause: unknown) =>
    new AuthError("auth/network-request-failed", messageFor("auth/network-request-failed"), { cause }),
  rejected({ ok, status, json }: Answer): AuthError | null {
    if (ok) return null;
    const err = (json as ErrorBody | null | undefined)?.error;
    const code = err?.code?.startsWith("auth/")
      ? err.code
      : status === 401
        ? "auth/user-token-expired"
        : "auth/internal-error";
    return new AuthError(code, err?.message || messageFor(code), { status });
  },
};

/** POSTs `body` as JSON (or GETs when `body` is undefined) and returns the parsed answer (null when not JSON). */
export async function requestJson<T = unknown>(url: string, body?: unknown, idToken?: string): Promise<T> {
  const answer = await request(url, { json: body, token: idToken }, authErrors);
  return (answer.json === undefined ? null : answer.json) as T;
}
