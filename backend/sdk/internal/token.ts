// The bridge between the auth module and the other SDK modules: auth registers how to get the current
// ID token; firestore, storage and functions ask for it on every request, and the firestore socket
// re-authenticates when the signed-in user changes.
import type { App } from "../app";

export type TokenProvider = () => Promise<string | null>;
type TokenListener = () => void;

const providers = new Map<string, TokenProvider>();
const listeners = new Map<string, Set<TokenListener>>();

/** Registers how to get the current ID token of `app` (null when signed out); tells the listeners. */
export function setTokenProvider(app: App, provider: TokenProvider | null): void {
  if (provider) providers.set(app.name, provider);
  else providers.delete(app.name);
  notifyTokenChange(app);
}

/** The current ID token of `app`, or null when nobody is signed in (or no auth module is loaded). */
export async function getToken(app: App): Promise<string | null> {
  const provider = providers.get(app.name);
  if (!provider) return null;
  try {
    return await provider();
  } catch {
    return null;
  }
}

/** Calls `listener` whenever the signed-in user (or its token) changes; returns the unsubscribe. */
export function onTokenChange(app: App, listener: TokenListener): () => void {
  let set = listeners.get(app.name);
  if (!set) {
    set = new Set();
    listeners.set(app.name, set);
  }
  set.add(listener);
  return () => {
    set?.delete(listener);
  };
}

/** Tells the listeners of `app` that the user or token changed (the auth module calls it). */
export function notifyTokenChange(app: App): void {
  for (const listener of [...(listeners.get(app.name) ?? [])]) {
    try {
      listener();
    } catch {
      // A listener's failure is its own.
    }
  }
}
