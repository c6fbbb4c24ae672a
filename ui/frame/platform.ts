// Where the UI runs: inside the desktop shell, inside the native mobile shell, or in an ordinary browser.
// Both tests are cheap and read the window each time; never cache their answers.

import { BRIDGE_GLOBAL_NAMES } from "./bridge/globals";

/** True when the window carries the desktop shell's bridge object (under either of its names). */
export function isDesktopShell(): boolean {
  if (typeof window === "undefined") return false;
  const w = window as unknown as Record<string, unknown>;
  return BRIDGE_GLOBAL_NAMES.some((name) => w[name] != null);
}

// The native mobile shell's test lives beside the backend handles, whose authentication handle needs it.
export { isNativePlatform } from "@/data/backend/native_platform";
