// E-mail sign-in and password reset in Chromium against the real server.
import { doc, getDoc } from "@/backend/sdk/firestore";
import { expect, expectToast, nodeClient, outboxMailTo, test, uniqueEmail } from "./identity-fixtures";

const PASSWORD = "first-pass-1";

test("a wrong password leaves both fields filled, the tab unchanged and the error shown", async ({ page, baseURL }) => {
  const email = uniqueEmail("wrong");
  await nodeClient(baseURL!, email, PASSWORD, { displayName: "Wren Wrong" });
  await page.goto("/auth/login/");
  await page.locator("#signin-email").fill(email);
  await page.locator("#signin-password").fill("not-the-password");
  // Hold the server's answer to see the form while the call runs: fields disabled, the button's spinner.
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route("**/v1/auth/signInWithPassword", async (route) => {
    await held;
    await route.continue();
  });
  // While the call runs the spinner's label joins the button's name: find the button by its place instead.
  const button = page.getByRole("tabpanel", { name: "Sign In" }).locator('button[type="submit"]');
  await expect(button).toHaveText("Sign In");
  await button.click();
  await expect(page.locator("#signin-email")).toBeDisabled();
  await expect(page.locator("#signin-password")).toBeDisabled();
  await expect(button).toBeDisabled();
  await expect(button.getByRole("status", { name: "Loading" })).toBeVisible();
  release();
  await expectToast(
    page,
    "Sign In Error",
    "Invalid email or password. Please check your credentials and try again.",
    "destructive",
  );
  await expect(page).toHaveURL(/\/auth\/login\/?$/);
  await expect(button).toBeEnabled();
  await expect(page.locator("#signin-email")).toHaveValue(email);
  await expect(page.locator("#signin-password")).toHaveValue("not-the-password");
  await expect(page.getByRole("tab", { name: "Sign In" })).toHaveAttribute("aria-selected", "true");
  await expect(page.getByText("Welcome Back!")).toBeVisible();
});

test("the sign-in form checks its fields before sending", async ({ page }) => {
  await page.goto("/auth/login/");
  await page.locator("#signin-email").fill("not-an-address");
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await expect(page.getByText("Please enter a valid email address.")).toBeVisible();
  await expect(page.getByText("Password is required.")).toBeVisible();
  await expect(page.getByText("Email Address").first()).toHaveClass(/text-destructive/);
});

// An account made elsewhere without a profile gets one at its first sign-in here, named from the account.
const firstSignIns = [
  {
    name: "with a display name",
    displayName: "Bea Ruth Quill",
    want: { displayName: "Bea Ruth Quill", firstName: "Bea", lastName: "Ruth Quill" },
  },
  { name: "without a display name", displayName: null, want: null },
];
for (const c of firstSignIns) {
  test(`first sign-in of an account ${c.name} creates a student profile`, async ({ page, baseURL }) => {
    const email = uniqueEmail("first");
    const local = email.split("@")[0];
    const client = await nodeClient(baseURL!, email, PASSWORD, { displayName: c.displayName });
    await page.goto("/auth/login/");
    await page.locator("#signin-email").fill(email);
    await page.locator("#signin-password").fill(PASSWORD);
    await page.getByRole("button", { name: "Sign In", exact: true }).click();
    await expectToast(page, "Signed In", "Successfully signed in.");
    await expect(page).toHaveURL(/\/dashboard\/?$/);
    const profile = (await getDoc(doc(client.db, `users/${client.uid}`))).data()!;
    expect(profile).toMatchObject({
      role: "student",
      email,
      ...(c.want ?? { displayName: local, firstName: local, lastName: "" }),
    });
    expect(profile.preferences.marketingConsent).toBe(true);
    expect((await getDoc(doc(client.db, `uvoCoinBalances/${client.uid}`))).data()).toMatchObject({ balance: 0 });
  });
}

test("password reset through the outbox, then sign-in with the new password", async ({ page, baseURL }) => {
  const email = uniqueEmail("reset");
  await nodeClient(baseURL!, email, PASSWORD, { displayName: "Rita Reset" });
  await page.goto("/auth/login/");
  await page.getByRole("button", { name: "Forgot Password?" }).click();
  const dialog = page.getByRole("dialog", { name: "Reset Your Password" });
  await expect(
    dialog.getByText("Enter your email address and we will send you a link to reset your password."),
  ).toBeVisible();
  await dialog.getByLabel("Email").fill("nope");
  await dialog.getByRole("button", { name: "Send Reset Link" }).click();
  await expect(dialog.getByText("Please enter a valid email address.")).toBeVisible();
  await dialog.getByLabel("Email").fill(email);
  await dialog.getByRole("button", { name: "Send Reset Link" }).click();
  await expectToast(
    page,
    "Password Reset Email Sent",
    "Please check your inbox (and spam folder) for a password reset link.",
  );
  await expect(dialog).toBeHidden();

  const mail = outboxMailTo(email);
  expect(mail).not.toBeNull();
  const link = /(https?:\/\/\S+oobCode=\S+)/.exec(mail!)![1];
  const resetPage = await page.context().newPage();
  await resetPage.goto(link);
  await resetPage.getByLabel("New password", { exact: true }).fill("second-pass-2");
  await resetPage.getByLabel("Confirm new password").fill("second-pass-2");
  await resetPage.getByRole("button", { name: "Save" }).click();
  await expect(resetPage.getByText("Password changed. You can now sign in with your new password.")).toBeVisible();
  await resetPage.close();

  await page.getByRole("button", { name: "Forgot Password?" }).click();
  await expect(page.getByRole("dialog").getByLabel("Email")).toHaveValue("");
  await page.getByRole("button", { name: "Cancel" }).click();
  await page.locator("#signin-email").fill(email);
  await page.locator("#signin-password").fill("second-pass-2");
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await expectToast(page, "Signed In", "Successfully signed in.");
  await expect(page).toHaveURL(/\/dashboard\/?$/);
});

test("the login screen: no Apple button in a browser, footer, tabs keep what was typed", async ({ page }) => {
  await page.goto("/auth/login/");
  await expect(page.getByRole("button", { name: "Sign in with Google" })).toBeVisible();
  await expect(page.getByRole("button", { name: "Sign in with Apple" })).toHaveCount(0);
  await expect(page.getByRole("contentinfo")).toContainText(`© ${new Date().getFullYear()} Uvo Studio`);
  await expect(page.getByRole("link", { name: "Features" })).toHaveAttribute("href", "/#features");
  await expect(page.getByRole("link", { name: /Uvo Studio/ }).first()).toHaveAttribute("href", "/");

  await page.locator("#signin-email").fill("kept@example.com");
  await page.getByRole("tab", { name: "Sign Up" }).click();
  await expect(page.getByText("Create Your Account")).toBeVisible();
  await page.getByLabel("Full Name").fill("Kept Name");
  await page.getByRole("tab", { name: "Sign In" }).click();
  await expect(page.getByText("Welcome Back!")).toBeVisible();
  await expect(page.locator("#signin-email")).toHaveValue("kept@example.com");
  await page.getByRole("tab", { name: "Sign Up" }).click();
  await expect(page.getByLabel("Full Name")).toHaveValue("Kept Name");
});

test("a signed-in user opening the login screen is taken to the dashboard", async ({ page, baseURL }) => {
  const email = uniqueEmail("back");
  await nodeClient(baseURL!, email, PASSWORD, { displayName: "Bo Back" });
  await page.goto("/auth/login/");
  await page.locator("#signin-email").fill(email);
  await page.locator("#signin-password").fill(PASSWORD);
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await expect(page).toHaveURL(/\/dashboard\/?$/, { timeout: 20_000 });
  await page.goto("/auth/login/");
  await expect(page).toHaveURL(/\/dashboard\/?$/, { timeout: 20_000 });
});
