// The URL-scheme service: the address the program was opened with, and addresses opened while it runs.
import { invoke, listen } from "./core";

export function getCurrent(): Promise<string[] | null> {
  return invoke<string[] | null>("plugin:deep-link|get_current");
}

/** Calls `handler` with the addresses of every "deep-link://new-url" event; completes with a stop function. */
export function onOpenUrl(handler: (urls: string[]) => void): Promise<() => Promise<void>> {
  return listen<string[]>("deep-link://new-url", (e) => handler(e.payload));
}
