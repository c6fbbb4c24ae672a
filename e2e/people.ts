// People for the browser tests: accounts made through the real server (a profile like the sign-up form's)
// and browser contexts signed in as them, in the tests' pinned time zone.
import type { Browser, BrowserContext, Page } from "@playwright/test";
import { Timestamp, doc, serverTimestamp, setDoc } from "@/backend/sdk/firestore";
import { newUserProfile } from "@/data/defaults";
import { expect } from "./fixtures";
import { nodeClient, uniqueEmail, type NodeClient } from "./identity-fixtures";

export const PASSWORD = "correct horse battery";
export const TIME_ZONE = "Europe/Berlin";

/** A new account with the profile the sign-up form writes. */
export async function account(
  baseURL: string,
  label: string,
  name: string,
  role: "student" | "teacher",
): Promise<NodeClient & { email: string }> {
  const email = uniqueEmail(label);
  const client = await nodeClient(baseURL, email, PASSWORD, { displayName: name });
  const profile = newUserProfile({ role, signUpName: name, email }, serverTimestamp(), (d: Date) =>
    Timestamp.fromDate(d),
  );
  await setDoc(doc(client.db, "users", client.uid), profile);
  return { ...client, email };
}

/** A browser context (pinned time zone) signed in as `email` through the login form, on the Dashboard. */
export async function signedInContext(
  browser: Browser,
  baseURL: string,
  email: string,
): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ baseURL, timezoneId: TIME_ZONE });
  const page = await context.newPage();
  await page.goto("/auth/login/");
  await page.getByLabel("Email Address").first().fill(email);
  await page.getByLabel("Password").first().fill(PASSWORD);
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await expect(page).toHaveURL(/\/dashboard\/?$/, { timeout: 30_000 });
  return { context, page };
}
