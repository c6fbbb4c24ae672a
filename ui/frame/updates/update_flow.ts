// The update flow of the desktop program: ask the shell for a newer build, then download, install and
// restart into it. Loaded by the update banner on its first check; the shell wrappers load on first use.

import { loadProcess, loadUpdater } from "../bridge";
import type { Update } from "../bridge/updater";

export type { Update };

/** The newer build the release server offers, or null when there is none or the check failed. */
export async function checkForUpdate(): Promise<Update | null> {
  try {
    const { check } = await loadUpdater();
    return await check();
  } catch (error) {
    console.error("update check failed", error);
    return null;
  }
}

/** Download progress: bytes so far and the total size, or null while the server has not said. */
export type ProgressCallback = (downloaded: number, total: number | null) => void;

/**
 * Downloads and installs `update`, reporting progress, then restarts the program into the new build.
 * Completes only if the restart does not happen; rejects with the shell's error text when a step fails.
 */
export async function installAndRelaunch(update: Update, onProgress?: ProgressCallback): Promise<void> {
  const { relaunch } = await loadProcess();
  let downloaded = 0;
  let total: number | null = null;
  await update.downloadAndInstall((e) => {
    switch (e.event) {
      case "Started":
        total = e.data.contentLength ?? null;
        onProgress?.(downloaded, total);
        break;
      case "Progress":
        downloaded += e.data.chunkLength;
        onProgress?.(downloaded, total);
        break;
      case "Finished":
        onProgress?.(total ?? downloaded, total);
        break;
    }
  });
  await relaunch();
}
