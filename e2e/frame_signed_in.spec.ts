// The signed-in frame in Chromium against the real server: an account made through the server's API signs in
// on the login screen; the session layer creates its profile and the frame shows that user's navigation.
import type { Page } from "@playwright/test";
import { expect, test } from "./fixtures";

async function signUpAndIn(page: Page, baseURL: string, email: string) {
  const password = "correct horse battery";
  const created = await page.request.post(`${baseURL}/v1/auth/signUp`, { data: { email, password } });
  expect(created.ok()).toBe(true);
  await page.goto("/auth/login/");
  await page.getByLabel("Email Address").first().fill(email);
  await page.getByLabel("Password").first().fill(password);
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await expect(page).toHaveURL(/\/dashboard\/?$/);
}

// The entries as shown; assertions on it retry until the profile has loaded.
const navItems = (page: Page) => page.getByRole("navigation", { name: "Main" }).getByRole("listitem");

test.describe("signed in", () => {
  test("a new student sees the unlinked student's navigation, More in its order, Dashboard active; / leads to /dashboard", async ({
    page,
    baseURL,
  }) => {
    await signUpAndIn(page, baseURL!, `student-${Date.now()}@example.org`);
    await expect(navItems(page)).toHaveText(["Dashboard", "My Songs", "My Notes", "Resources"]);
    await page.getByRole("button", { name: "More" }).click();
    await expect(navItems(page)).toHaveText([
      "Dashboard",
      "My Songs",
      "My Notes",
      "Resources",
      "Achievements & Rewards",
      "AI Lyric Tool",
      "My Profile",
      "Settings",
      "Website",
      "Provide Feedback",
    ]);
    await expect(page.getByRole("link", { name: "Dashboard" })).toHaveAttribute("aria-current", "page");
    await expect(page.locator('[data-tour-id="nav-/songs"]')).toHaveCount(1);

    await page.goto("/");
    await expect(page).toHaveURL(/\/dashboard\/?$/);

    await page.getByRole("link", { name: "My Songs" }).click();
    await expect(page).toHaveURL(/\/songs\/?$/);
    await expect(page.getByRole("link", { name: "My Songs" })).toHaveAttribute("aria-current", "page");
    await expect(page.getByRole("link", { name: "Dashboard" })).not.toHaveAttribute("aria-current", "page");
  });

  test("the administrator also sees Admin Activity before Settings", async ({ page, baseURL }) => {
    await signUpAndIn(page, baseURL!, "admin@uvo.local");
    await expect(page.getByRole("link", { name: "My Songs" })).toBeVisible();
    await page.getByRole("button", { name: "More" }).click();
    await expect(navItems(page)).toHaveText([
      "Dashboard",
      "My Songs",
      "My Notes",
      "Resources",
      "Achievements & Rewards",
      "AI Lyric Tool",
      "My Profile",
      "Admin Activity",
      "Settings",
      "Website",
      "Provide Feedback",
    ]);
  });

  test("Control+B collapses and expands the sidebar; the user menu logs out to the login screen", async ({
    page,
    baseURL,
  }) => {
    await signUpAndIn(page, baseURL!, `menu-${Date.now()}@example.org`);
    const sidebar = page.locator("aside");
    await expect(sidebar).toHaveAttribute("data-state", "expanded");
    await page.keyboard.press("Control+b");
    await expect(sidebar).toHaveAttribute("data-state", "collapsed");
    await expect(page.getByRole("link", { name: "Report Feedback (Beta)" })).toBeVisible();
    await page.keyboard.press("Control+b");
    await expect(sidebar).toHaveAttribute("data-state", "expanded");
    await expect(page.getByText("report them here")).toBeVisible();

    await page.getByRole("button", { name: "User menu" }).click();
    await page.getByRole("menuitem", { name: "Log out" }).click();
    await expect(page).toHaveURL(/\/auth\/login\/?$/);
  });

  test("signing out removes the colour-theme class, so the login screen has no user's accent", async ({
    page,
    baseURL,
  }) => {
    await signUpAndIn(page, baseURL!, `theme-${Date.now()}@example.org`);
    const rootClasses = () => page.evaluate(() => Array.from(document.documentElement.classList));
    await expect.poll(rootClasses).toContain("theme-orange");
    await page.getByRole("button", { name: "User menu" }).click();
    await page.getByRole("menuitem", { name: "Log out" }).click();
    await expect(page).toHaveURL(/\/auth\/login\/?$/);
    await expect(page.getByText("Welcome Back!")).toBeVisible();
    expect((await rootClasses()).filter((c) => c.startsWith("theme-"))).toEqual([]);
  });

  test("on a narrow window the header button opens the sidebar as a sheet", async ({ page, baseURL }) => {
    await page.setViewportSize({ width: 600, height: 800 });
    await signUpAndIn(page, baseURL!, `narrow-${Date.now()}@example.org`);
    await expect(page.locator("aside")).toHaveCount(0);
    await page.getByRole("button", { name: "Toggle sidebar" }).click();
    const sheet = page.getByRole("dialog");
    await expect(sheet).toBeVisible();
    await sheet.getByRole("link", { name: "Resources" }).click();
    await expect(page).toHaveURL(/\/resources\/?$/);
    await expect(page.getByRole("dialog")).toHaveCount(0);
    // The foot's feedback link closes the sheet too.
    await page.getByRole("button", { name: "Toggle sidebar" }).click();
    await page.getByRole("dialog").getByRole("link", { name: "report them here" }).click();
    await expect(page).toHaveURL(/\/feedback\/?$/);
    await expect(page.getByRole("dialog")).toHaveCount(0);
  });
});
