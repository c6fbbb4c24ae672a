// First Google sign-in through the development identity provider's popup: the role dialog completes the
// account; a later sign-in of the same account goes straight in.
import type { Page } from "@playwright/test";
import { Timestamp, doc, getDoc } from "@/backend/sdk/firestore";
import { expect, expectToast, nodeGoogleClient, test, uniqueEmail } from "./identity-fixtures";

const year = new Date().getUTCFullYear();

/** Clicks "Sign in with Google" and picks the account in the provider's popup. */
async function signInWithGoogle(page: Page, email: string, name: string): Promise<void> {
  await page.goto("/auth/login/");
  const popupOpened = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Sign in with Google" }).click();
  const popup = await popupOpened;
  await popup.locator("#email").fill(email);
  await popup.locator("#name").fill(name);
  await popup.getByRole("button", { name: "Continue" }).click();
}

test("a first Google sign-in opens the role dialog, which creates the chosen profile", async ({
  page,
  browser,
  baseURL,
}) => {
  const email = uniqueEmail("google");
  await signInWithGoogle(page, email, "Gale Storm Google");

  const dialog = page.getByRole("dialog", { name: "Complete Your Profile" });
  await expect(dialog).toBeVisible();
  await expect(
    dialog.getByText("Welcome to Uvo Studio! Just one last step. Please tell us who you are."),
  ).toBeVisible();
  const student = dialog.getByRole("button", { name: "I'm a Student" });
  const teacher = dialog.getByRole("button", { name: "I'm a Teacher" });
  await expect(dialog.getByText("You must accept to continue.")).toBeVisible();
  await expect(student).toBeDisabled();
  await expect(teacher).toBeDisabled();

  // A ten-year-old needs the guardian's consent and an address with a dot after the at sign.
  await dialog.getByLabel("Date of Birth").fill(`${year - 10}-06-01`);
  await dialog.getByRole("checkbox", { name: /I agree to the/ }).check();
  await expect(dialog.getByText("You must accept to continue.")).toBeHidden();
  await expect(teacher).toBeDisabled();
  await dialog.getByRole("checkbox", { name: /My parent or guardian has read/ }).check();
  await dialog.getByLabel("Parent/Guardian Email").fill("mum@home");
  await expect(teacher).toBeDisabled();
  await dialog.getByLabel("Parent/Guardian Email").fill("mum@home.org");
  await expect(teacher).toBeEnabled();

  // An adult's date hides the guardian box; the address is not passed on.
  await dialog.getByLabel("Date of Birth").fill("1985-03-03");
  await expect(dialog.getByLabel("Parent/Guardian Email")).toBeHidden();
  await expect(teacher).toBeEnabled();
  await teacher.click();

  await expectToast(page, "Welcome!", "Account created as a teacher!");
  await expect(dialog).toBeHidden();
  await expect(page).toHaveURL(/\/dashboard\/?$/);

  const client = await nodeGoogleClient(baseURL!, email, "Gale Storm Google");
  const profile = (await getDoc(doc(client.db, `users/${client.uid}`))).data()!;
  expect(profile).toMatchObject({
    role: "teacher",
    email,
    displayName: "Gale Storm Google",
    firstName: "Gale",
    lastName: "Storm Google",
  });
  expect(profile).not.toHaveProperty("guardianConsent");
  expect(profile.preferences.marketingConsent).toBe(true);
  expect((profile.birthday as Timestamp).toDate().toISOString()).toBe("1985-03-03T00:00:00.000Z");
  expect((await getDoc(doc(client.db, `teachers/${client.uid}`))).data()).toMatchObject({
    name: "Gale Storm Google",
    email,
  });

  // The same account again, in a fresh browser: straight in, no dialog.
  const again = await (await browser.newContext()).newPage();
  await signInWithGoogle(again, email, "Gale Storm Google");
  await expectToast(again, "Signed In", "Successfully signed in with Google.");
  await expect(again).toHaveURL(/\/dashboard\/?$/);
  await expect(again.getByRole("dialog", { name: "Complete Your Profile" })).toBeHidden();
});

test("Escape closes the role dialog without making a profile", async ({ page, baseURL }) => {
  const email = uniqueEmail("escape");
  await signInWithGoogle(page, email, "Esme Escape");
  const dialog = page.getByRole("dialog", { name: "Complete Your Profile" });
  await expect(dialog).toBeVisible();
  await page.mouse.click(5, 5);
  await expect(dialog).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(dialog).toBeHidden();
  const client = await nodeGoogleClient(baseURL!, email, "Esme Escape");
  expect((await getDoc(doc(client.db, `users/${client.uid}`))).exists()).toBe(false);
});

test("a Google popup left open for 90 seconds ends with the time-out toast", async ({ page }) => {
  await page.clock.install();
  await page.goto("/auth/login/");
  await expect(page.getByRole("button", { name: "Sign in with Google" })).toBeEnabled();
  // Stop the page's clock before the attempt starts, so the wait is counted from the click exactly.
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
  const popupOpened = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Sign in with Google" }).click();
  const popup = await popupOpened;
  await expect(popup.locator("#email")).toBeVisible();
  const notifications = page.getByRole("region", { name: /Notifications/ });
  await page.clock.runFor(89_999);
  await expect(notifications).not.toContainText("Sign-in timed out.");
  await page.clock.runFor(1);
  await expectToast(page, "Sign In Error", "Sign-in timed out. Please try again.", "destructive");
  await expect(page.getByRole("dialog", { name: "Complete Your Profile" })).toHaveCount(0);
});

test("a timed-out popup is closed, makes no profile, and the next sign-in shows the role dialog", async ({
  page,
  baseURL,
}) => {
  const email = uniqueEmail("late");
  await page.clock.install();
  await page.goto("/auth/login/");
  await expect(page.getByRole("button", { name: "Sign in with Google" })).toBeEnabled();
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
  const popupOpened = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Sign in with Google" }).click();
  const popup = await popupOpened;
  await popup.locator("#email").fill(email);
  await popup.locator("#name").fill("Lola Late");
  const closed = popup.waitForEvent("close");
  await page.clock.runFor(90_000);
  await expectToast(page, "Sign In Error", "Sign-in timed out. Please try again.", "destructive");
  // The popup goes with the time-out: it can no longer be finished behind the toast.
  await closed;
  expect(popup.isClosed()).toBe(true);
  await page.clock.resume();
  await expect(page.getByRole("dialog", { name: "Complete Your Profile" })).toHaveCount(0);
  await expect(page.getByText("Welcome Back!")).toBeVisible();
  expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("uvo:authUser")))).toEqual([]);

  // The next sign-in of that account asks for the role; until then no profile exists.
  await signInWithGoogle(page, email, "Lola Late");
  await expect(page.getByRole("dialog", { name: "Complete Your Profile" })).toBeVisible();
  const client = await nodeGoogleClient(baseURL!, email, "Lola Late");
  expect((await getDoc(doc(client.db, `users/${client.uid}`))).exists()).toBe(false);
});

test("a Google account without a profile gets none behind the dialog: after Escape and a restart the next sign-in asks again", async ({
  page,
  baseURL,
}) => {
  const email = uniqueEmail("restart");
  await signInWithGoogle(page, email, "Rhea Restart");
  const dialog = page.getByRole("dialog", { name: "Complete Your Profile" });
  await expect(dialog).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(dialog).toBeHidden();
  // A restart: the page loads again with the account still signed in.
  await page.reload();
  await expect(page).toHaveURL(/\/dashboard\/?$/);
  await expect(page.getByRole("button", { name: "User menu" })).toBeVisible();
  const client = await nodeGoogleClient(baseURL!, email, "Rhea Restart");
  // The user menu is enabled once the session's first state has been handled (its profile load included).
  await expect(page.getByRole("button", { name: "User menu" })).toBeEnabled();
  expect((await getDoc(doc(client.db, `users/${client.uid}`))).exists()).toBe(false);
  expect((await getDoc(doc(client.db, `uvoCoinBalances/${client.uid}`))).exists()).toBe(false);

  await page.getByRole("button", { name: "User menu" }).click();
  await page.getByRole("menuitem", { name: "Log out" }).click();
  await expect(page).toHaveURL(/\/auth\/login\/?$/);
  await signInWithGoogle(page, email, "Rhea Restart");
  await expect(dialog).toBeVisible();
  await dialog.getByLabel("Date of Birth").fill("1990-02-02");
  await dialog.getByRole("checkbox", { name: /I agree to the/ }).check();
  await dialog.getByRole("button", { name: "I'm a Student" }).click();
  await expectToast(page, "Welcome!", "Account created as a student!");
  expect((await getDoc(doc(client.db, `users/${client.uid}`))).data()).toMatchObject({ role: "student", email });
});
