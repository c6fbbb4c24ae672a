// Guarded access to the browser's local and session storage. Private modes and locked-down web views throw on
// access: a read then counts as absent and a write is skipped, so nothing here ever throws.

export type StoreKind = "local" | "session";

function storeOf(kind: StoreKind): Storage | null {
  try {
    if (typeof window === "undefined") return null;
    return kind === "local" ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

/** The stored value, or null when absent or when storage is unavailable. */
export function readStored(kind: StoreKind, key: string): string | null {
  try {
    return storeOf(kind)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores `value`; skipped when storage is unavailable or refuses. */
export function writeStored(kind: StoreKind, key: string, value: string): void {
  try {
    storeOf(kind)?.setItem(key, value);
  } catch {
    // Storage unavailable: the state lives only as long as the page.
  }
}

/** Removes `key`; skipped when storage is unavailable. */
export function removeStored(kind: StoreKind, key: string): void {
  try {
    storeOf(kind)?.removeItem(key);
  } catch {
    // Nothing to remove from storage we cannot reach.
  }
}

/** Every key the kit keeps begins with this. */
export const STORAGE_PREFIX = "amp:";
