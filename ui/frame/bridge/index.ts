// Lazy entry points to the shell bridge wrappers. Each wrapper module is fetched on first use and only on the
// desktop path, so a browser or the mobile shell never loads any of them.

import { isDesktopShell } from "../platform";

function desktopOnly(): void {
  if (!isDesktopShell()) throw new Error("This operation is only available in the desktop program.");
}

export async function loadOpener() {
  desktopOnly();
  return import("./opener");
}

export async function loadDeepLink() {
  desktopOnly();
  return import("./deep_link");
}

/** The hand-off loads the deep-link/event wrapper and the opener wrapper together. */
export async function loadSignInBridges() {
  desktopOnly();
  const [deepLink, opener] = await Promise.all([import("./deep_link"), import("./opener")]);
  return { ...deepLink, ...opener };
}

export async function loadUpdater() {
  desktopOnly();
  return import("./updater");
}

export async function loadProcess() {
  desktopOnly();
  return import("./process");
}
