// Helpers of the Store, Top Charts and Settings browser tests: people made from Node, coins earned through the
// real server function, and a signed-in browser context per person.
import type { Browser, Page } from "@playwright/test";
import { doc, setDoc } from "@/backend/sdk/firestore";
import { getFunctions, httpsCallable } from "@/backend/sdk/functions";
import { expect, nodeClient, uniqueEmail, type NodeClient } from "./identity-fixtures";

export const PASSWORD = "correct horse battery";
export const TIME_ZONE = "Europe/Berlin";

export type Person = NodeClient & { email: string; name: string };

/** A signed-in page of its own browser context, on the dashboard. */
export async function signIn(browser: Browser, baseURL: string, email: string): Promise<Page> {
  const context = await browser.newContext({ baseURL, timezoneId: TIME_ZONE });
  const page = await context.newPage();
  await page.goto("/auth/login/");
  await page.getByLabel("Email Address").first().fill(email);
  await page.getByLabel("Password").first().fill(PASSWORD);
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await expect(page).toHaveURL(/\/dashboard\/?$/, { timeout: 30_000 });
  return page;
}

/** A student with a stored profile (the preferences given, none else). */
export async function makeStudent(
  baseURL: string,
  name: string,
  preferences: Record<string, unknown> = {},
): Promise<Person> {
  const email = uniqueEmail("student");
  const c = await nodeClient(baseURL, email, PASSWORD, { displayName: name });
  await setDoc(doc(c.db, "users", c.uid), {
    role: "student",
    displayName: name,
    firstName: name.split(" ")[0],
    lastName: name.split(" ").slice(1).join(" "),
    email,
    preferences: { showPageUpdateToasts: true, ...preferences },
  });
  return { ...c, email, name };
}

/** A teacher with a Teacher ID; completes with the person and the id. */
export async function makeTeacher(baseURL: string, name: string): Promise<Person & { teacherId: string }> {
  const email = uniqueEmail("teacher");
  const c = await nodeClient(baseURL, email, PASSWORD, { displayName: name });
  const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 9).toUpperCase()}`;
  await setDoc(doc(c.db, "users", c.uid), {
    role: "teacher",
    displayName: name,
    email,
    preferences: { showPageUpdateToasts: true },
  });
  await setDoc(doc(c.db, "teachers", c.uid), { name, email, teacherId });
  return { ...c, email, name, teacherId };
}

export async function link(student: Person, teacherId: string): Promise<void> {
  await httpsCallable(getFunctions(student.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });
}

/** Earns coins through "earnCoins" as the student: one call per (event, subject). */
export async function earn(student: Person, awards: [event: string, subject: string][]): Promise<void> {
  const fn = httpsCallable(getFunctions(student.auth.app, "europe-west1"), "earnCoins");
  for (const [event, subject] of awards) await fn({ event, subject });
}
