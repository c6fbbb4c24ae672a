// The server's own sign-in pages in Chromium: the development identity provider's account chooser in a
// popup (its answer posted to the opening page, its remembered accounts), and the password reset page that
// the outbox mail links to.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import { expect, test } from "./fixtures";

const unique = (tag: string) => `${tag}-${Date.now()}-${Math.floor(Math.random() * 1e6)}@example.com`;

/** Opens the sign-in popup from `page` as the SDK does and resolves with the message it posts back. */
function openHandler(page: Page, providerId = "google.com") {
  return page.evaluate((provider) => {
    return new Promise<Record<string, string>>((resolve) => {
      window.addEventListener("message", (e) => {
        if (e.origin === location.origin && e.data?.type === "uvo-auth-result") resolve(e.data);
      });
      const q = new URLSearchParams({ providerId: provider, origin: location.origin });
      window.open(`/__/auth/handler?${q}`, "uvo-auth-popup", "popup=yes,width=480,height=600");
    });
  }, providerId);
}

async function post(baseURL: string, p: string, body: unknown, token?: string) {
  const r = await fetch(`${baseURL}${p}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: r.status, body: (await r.json()) as Record<string, unknown> };
}

test("the account chooser signs in, answers the opener and remembers the account", async ({ page, baseURL }) => {
  await page.goto("/auth/login/");
  const email = unique("chooser");

  const popupOpened = page.waitForEvent("popup");
  const answered = openHandler(page);
  const popup = await popupOpened;
  await expect(popup.getByRole("heading", { name: "Choose an account" })).toBeVisible();
  await expect(popup.getByText("development sign-in")).toBeVisible();
  await popup.locator("#email").fill(email);
  await popup.locator("#name").fill("Cleo Chooser");
  await popup.getByRole("button", { name: "Continue" }).click();
  const first = await answered;
  expect(first.providerId).toBe("google.com");
  expect(first.accessToken).toMatch(/^dev-access-/);
  await expect.poll(() => popup.isClosed()).toBe(true);

  // The answer is a provider credential the server accepts.
  const signedIn = await post(baseURL!, "/v1/auth/signInWithIdp", {
    providerId: "google.com",
    idToken: first.idToken,
    accessToken: "",
  });
  expect(signedIn.status).toBe(200);
  const user = signedIn.body.user as { email: string; displayName: string; uid: string };
  expect(user.email).toBe(email);
  expect(user.displayName).toBe("Cleo Chooser");

  // Second time: the account is offered by name; one click signs in as the same person.
  const again = page.waitForEvent("popup");
  const answeredAgain = openHandler(page);
  const popup2 = await again;
  const remembered = popup2.getByRole("button", { name: new RegExp(`Cleo Chooser.*${email}`) });
  await expect(remembered).toBeVisible();
  await remembered.click();
  const second = await answeredAgain;
  const signedInAgain = await post(baseURL!, "/v1/auth/signInWithIdp", {
    providerId: "google.com",
    idToken: second.idToken,
    accessToken: "",
  });
  expect((signedInAgain.body.user as { uid: string }).uid).toBe(user.uid);
});

test("the chooser refuses an opener the server does not know", async ({ page }) => {
  await page.goto("/__/auth/handler?providerId=google.com&origin=https%3A%2F%2Fevil.example");
  await expect(page.getByText("This sign-in page was opened by an unknown site.")).toBeVisible();
  await expect(page.locator("#email")).toBeHidden();
});

test("a password reset goes from the outbox link through the reset page to the new password", async ({
  page,
  baseURL,
}) => {
  const dataDir = process.env.UVO_E2E_DATA_DIR;
  test.skip(!dataDir, "needs the server's data folder");
  const email = unique("reset");
  expect((await post(baseURL!, "/v1/auth/signUp", { email, password: "first-pass" })).status).toBe(200);
  expect((await post(baseURL!, "/v1/auth/sendPasswordResetEmail", { email })).status).toBe(200);
  const outbox = path.join(dataDir!, "outbox");
  const mail = readdirSync(outbox)
    .map((f) => readFileSync(path.join(outbox, f), "utf8"))
    .find((m) => m.includes(`To: <${email}>`));
  expect(mail).toBeDefined();
  const link = /http:\/\/\S+oobCode=[A-Za-z0-9]+/.exec(mail!)![0];

  await page.goto(link);
  await expect(page.getByRole("heading", { name: "Reset your password" })).toBeVisible();
  await expect(page.getByText(`for ${email}`)).toBeVisible();
  await page.getByLabel("New password", { exact: true }).fill("second-pass");
  await page.getByLabel("Confirm new password").fill("second-pazz");
  await page.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("The passwords do not match.")).toBeVisible();
  await page.getByLabel("Confirm new password").fill("second-pass");
  await page.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Password changed. You can now sign in with your new password.")).toBeVisible();

  expect((await post(baseURL!, "/v1/auth/signInWithPassword", { email, password: "first-pass" })).status).toBe(400);
  expect((await post(baseURL!, "/v1/auth/signInWithPassword", { email, password: "second-pass" })).status).toBe(200);
  // The link is used up.
  await page.goto(link);
  await expect(page.getByText("The password reset link is invalid or has already been used.")).toBeVisible();
});
