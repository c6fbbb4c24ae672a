// Helpers of the accounts screens' browser tests. `nodeClient` signs in to the same server from Node through
// the SDK, to read and write stored documents as that user; the mail outbox is read from the server's data dir.

import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import { initializeApp } from "@/backend/sdk/app";
import {
  GoogleAuthProvider,
  createUserWithEmailAndPassword,
  inMemoryPersistence,
  initializeAuth,
  signInWithCredential,
  signInWithEmailAndPassword,
  updateProfile,
  type Auth,
  type UserCredential,
} from "@/backend/sdk/auth";
import { getFirestore, type Firestore } from "@/backend/sdk/firestore";
import { expect, test } from "./fixtures";

let appCounter = 0;

export interface NodeClient {
  uid: string;
  auth: Auth;
  db: Firestore;
}

function nodeAuth(baseURL: string): Auth {
  const app = initializeApp(
    { apiKey: "e2e", authDomain: new URL(baseURL).host, projectId: "e2e", backendOrigin: baseURL },
    `identity-e2e-${++appCounter}`,
  );
  return initializeAuth(app, { persistence: inMemoryPersistence });
}

/** Signs in (or, with `create`, signs up) from Node through the SDK against the test server. */
export async function nodeClient(
  baseURL: string,
  email: string,
  password: string,
  create?: { displayName: string | null },
): Promise<NodeClient> {
  const auth = nodeAuth(baseURL);
  let credential: UserCredential;
  if (create) {
    credential = await createUserWithEmailAndPassword(auth, email, password);
    if (create.displayName) await updateProfile(credential.user, { displayName: create.displayName });
  } else {
    credential = await signInWithEmailAndPassword(auth, email, password);
  }
  return { uid: credential.user.uid, auth, db: getFirestore(auth.app) };
}

/** Signs in from Node as the development identity provider's Google account `email`. */
export async function nodeGoogleClient(baseURL: string, email: string, name: string): Promise<NodeClient> {
  const response = await fetch(`${baseURL}/__/dev-idp/token`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, name, providerId: "google.com" }),
  });
  const { idToken } = (await response.json()) as { idToken: string };
  const auth = nodeAuth(baseURL);
  const credential = await signInWithCredential(auth, GoogleAuthProvider.credential(idToken));
  return { uid: credential.user.uid, auth, db: getFirestore(auth.app) };
}

/** A unique address for one test run. */
export function uniqueEmail(label: string): string {
  return `${label}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 7)}@example.com`;
}

/** The toast on screen shows `title` and `description` in the given style. Account calls hash passwords on a
 * shared machine, so the wait is generous. */
export async function expectToast(
  page: Page,
  title: string,
  description: string,
  variant: "default" | "destructive" = "default",
): Promise<void> {
  const toast = page
    .getByRole("region", { name: /Notifications/ })
    .locator("li")
    .filter({ hasText: title })
    .filter({ hasText: description });
  await expect(toast).toBeVisible({ timeout: 20_000 });
  await expect(toast).toHaveAttribute("data-variant", variant);
}

/** The newest mail in the server's outbox folder that was sent to `to` (the data dir comes from global set-up). */
export function outboxMailTo(to: string): string | null {
  const dataDir = process.env.UVO_E2E_DATA_DIR;
  if (!dataDir) throw new Error("UVO_E2E_DATA_DIR is not set by the global set-up.");
  const dir = path.join(dataDir, "outbox");
  let files: string[] = [];
  try {
    files = readdirSync(dir).sort();
  } catch {
    return null;
  }
  for (const f of files.reverse()) {
    const text = readFileSync(path.join(dir, f), "utf8");
    if (text.includes(to)) return text;
  }
  return null;
}

export { expect, test };
