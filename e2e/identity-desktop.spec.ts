// The hosted web app's /auth/desktop page in Chromium: it signs in through the development provider's popup,
// leaves no session in the browser and no profile behind, and sends the provider's tokens to the desktop
// program's "redovivid://" address (read from the browser's navigation request; Chromium has no handler for it).
import type { Page } from "@playwright/test";
import { GoogleAuthProvider, inMemoryPersistence, initializeAuth, signInWithCredential } from "@/backend/sdk/auth";
import { initializeApp } from "@/backend/sdk/app";
import { doc, getDoc, getFirestore } from "@/backend/sdk/firestore";
import { readAnswer } from "@/ui/frame/desktop_signin/hand_off";
import { expect, test, uniqueEmail } from "./identity-fixtures";

const STATE = "0123456789abcdef0123456789abcdef";

/** Resolves with the first "redovivid://" address the page asks the browser to open. */
async function openedAppAddress(page: Page): Promise<() => Promise<string>> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Page.enable");
  const seen = new Promise<string>((resolve) => {
    cdp.on("Page.frameRequestedNavigation", (e: { url: string }) => {
      if (e.url.startsWith("redovivid://")) resolve(e.url);
    });
  });
  return () => seen;
}

async function chooseAccount(page: Page, email: string, name: string | null) {
  const popupOpened = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Continue with Google" }).click();
  const popup = await popupOpened;
  if (name === null) {
    // Cancel closes the popup, which may end the click's own bookkeeping: a closed popup is the expected end.
    await popup
      .getByRole("button", { name: "Cancel" })
      .click()
      .catch((e: unknown) => {
        if (!popup.isClosed()) throw e;
      });
    return;
  }
  await popup.locator("#email").fill(email);
  await popup.locator("#name").fill(name);
  await popup.getByRole("button", { name: "Continue" }).click();
}

test("the page hands the Google tokens back, keeps no session and makes no profile", async ({ page, baseURL }) => {
  const email = uniqueEmail("desktop");
  const opened = await openedAppAddress(page);
  await page.goto(
    `/auth/desktop/?provider=google&redirect=${encodeURIComponent("redovivid://auth-callback")}&state=${STATE}`,
  );
  await expect(page.getByText("Sign in to Uvo Studio")).toBeVisible();
  await expect(page.getByText("Continue with Google to finish signing in to the desktop app.")).toBeVisible();
  await expect(page.getByRole("navigation")).toHaveCount(0);

  await chooseAccount(page, email, "Dee Desktop");
  await expect(page.getByText("Returning you to the desktop app…")).toBeVisible();
  await expect(page.getByText("You can close this tab.")).toBeVisible();
  const address = await opened();
  expect(address.startsWith("redovivid://auth-callback#provider=google&id_token=")).toBe(true);

  // What the desktop program reads from the address signs in as the chosen account.
  const answer = readAnswer([address], STATE);
  expect(answer.kind).toBe("completed");
  const { idToken, accessToken } = (answer as Extract<typeof answer, { kind: "completed" }>).result;
  const app = initializeApp(
    { apiKey: "e2e", authDomain: new URL(baseURL!).host, projectId: "e2e", backendOrigin: baseURL },
    `desktop-${Date.now()}`,
  );
  const auth = initializeAuth(app, { persistence: inMemoryPersistence });
  const { user } = await signInWithCredential(auth, GoogleAuthProvider.credential(idToken, accessToken ?? null));
  expect(user.email).toBe(email);

  const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("uvo:authUser:")));
  expect(kept).toEqual([]);
  expect((await getDoc(doc(getFirestore(app), `users/${user.uid}`))).exists()).toBe(false);
});

const failures = [
  {
    name: "opened directly, without a desktop return address",
    query: "provider=google",
    account: "Dora Direct",
    message: "This page can only be used from the Uvo Studio desktop app.",
  },
  {
    name: "the popup closed by the user",
    query: `provider=google&redirect=${encodeURIComponent("redovivid://auth-callback")}&state=${STATE}`,
    account: null,
    message: "The popup has been closed by the user before finalizing the operation.",
  },
];
for (const f of failures) {
  test(`the page stays with its message when ${f.name}`, async ({ page }) => {
    let sentBack = false;
    void (await openedAppAddress(page))().then(() => (sentBack = true));
    await page.goto(`/auth/desktop/?${f.query}`);
    await chooseAccount(page, uniqueEmail("stay"), f.account);
    await expect(page.getByRole("alert").filter({ hasText: f.message })).toBeVisible({ timeout: 20_000 });
    await expect(page.getByRole("button", { name: "Continue with Google" })).toBeEnabled();
    expect(sentBack).toBe(false);
  });
}

test("the Apple variant names Apple", async ({ page }) => {
  await page.goto(
    `/auth/desktop/?provider=apple&redirect=${encodeURIComponent("redovivid://auth-callback")}&state=${STATE}`,
  );
  await expect(page.getByText("Continue with Apple to finish signing in to the desktop app.")).toBeVisible();
  await expect(page.getByRole("button", { name: "Continue with Apple" })).toBeVisible();
});
