// One JSON request to uvo-backend's auth API; failures become AuthError with the server's code and text.

import { AuthError, messageFor } from "./errors";

interface ErrorBody {
  error?: { code?: string; message?: string; status?: string };
}

/** POSTs `body` as JSON (or GETs when `body` is undefined) and returns the parsed answer. */
export async function requestJson<T = unknown>(url: string, body?: unknown, idToken?: string): Promise<T> {
  const headers: Record<string, string> = {};
  if (body !== undefined) headers["Content-Type"] = "application/json";
  if (idToken) headers.Authorization = `Bearer ${idToken}`;
  let response: Response;
  try {
    response = await fetch(url, {
      method: body === undefined ? "GET" : "POST",
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch (e) {
    throw new AuthError("auth/network-request-failed", messageFor("auth/network-request-failed"), { cause: e });
  }
  let parsed: unknown = null;
  try {
    parsed = await response.json();
  } catch {
    parsed = null;
  }
  if (!response.ok) {
    const err = (parsed as ErrorBody | null)?.error;
    const code = err?.code?.startsWith("auth/") ? err.code : response.status === 401 ? "auth/user-token-expired" : "auth/internal-error";
    throw new AuthError(code, err?.message || messageFor(code), { status: response.status });
  }
  return parsed as T;
}
