// The frame in Chromium against the real server serving the static export.
import { expect, test } from "./fixtures";

test.describe("route guard", () => {
  for (const route of ["/dashboard/", "/teacher/students/", "/coming-soon/", "/admin/activity/"]) {
    test(`signed out, ${route} goes to /auth/login`, async ({ page }) => {
      await page.goto(route);
      await expect(page).toHaveURL(/\/auth\/login\/?$/);
    });
  }

  test("signed out, the root page shows the landing card", async ({ page }) => {
    await page.goto("/");
    await expect(page.getByRole("heading", { name: "Uvo Studio", level: 1 })).toBeVisible();
    await expect(page.getByText("Your personal space for music mastery.")).toBeVisible();
    await expect(page.getByText("Welcome Back!")).toBeVisible();
    await expect(page.getByLabel("Email Address").first()).toBeVisible();
    await expect(page.getByRole("button", { name: /Google/ })).toBeVisible();
    await page.getByRole("tab", { name: "Sign Up" }).click();
    await expect(page.getByText("Create Your Account")).toBeVisible();
    await expect(page.getByText("Join Uvo Studio to start learning.")).toBeVisible();
    await expect(page).toHaveTitle("Uvo Studio - Master Your Music");
  });
});

test.describe("appearance before the first paint", () => {
  // Records the page root's classes and the body's background at the first animation frame, which runs
  // before the first paint; the UI's own scripts are blocked so only the inline head script can act.
  async function firstFrame(page: import("@playwright/test").Page, stored: string | null, systemDark: boolean) {
    await page.emulateMedia({ colorScheme: systemDark ? "dark" : "light" });
    await page.addInitScript((value) => {
      if (value === null) localStorage.removeItem("theme");
      else localStorage.setItem("theme", value);
      requestAnimationFrame(() => {
        const w = window as unknown as { __firstFrame: unknown };
        w.__firstFrame = {
          classes: document.documentElement.className,
          scheme: document.documentElement.style.colorScheme,
          background: document.body ? getComputedStyle(document.body).backgroundColor : null,
        };
      });
    }, stored);
    await page.route("**/_next/static/**/*.js", (route) => route.abort());
    await page.goto("/auth/login/");
    await page.waitForFunction(() => "__firstFrame" in window);
    return page.evaluate(
      () =>
        (window as unknown as { __firstFrame: { classes: string; scheme: string; background: string | null } })
          .__firstFrame,
    );
  }

  const cases = [
    { name: "stored dark", stored: "dark", systemDark: false, cls: "dark", dark: true },
    { name: "nothing stored with a dark system", stored: null, systemDark: true, cls: "light", dark: false },
    { name: "system with a dark system", stored: "system", systemDark: true, cls: "dark", dark: true },
    { name: "system with a light system", stored: "system", systemDark: false, cls: "light", dark: false },
  ];
  for (const c of cases) {
    test(c.name, async ({ page }) => {
      const frame = await firstFrame(page, c.stored, c.systemDark);
      expect(frame.classes.split(/\s+/)).toContain(c.cls);
      expect(frame.scheme).toBe(c.cls);
      const [r, g, b] = (frame.background ?? "").match(/\d+/g)!.map(Number);
      if (c.dark) expect(Math.max(r, g, b)).toBeLessThan(40);
      else expect(Math.min(r, g, b)).toBeGreaterThan(240);
    });
  }
});

test("two toasts in quick succession leave only the second; no automation hook in this build", async ({ page }) => {
  await page.goto("/auth/login/");
  // Automation hooks exist only in test builds (NEXT_PUBLIC_AUTOMATION_HOOKS), never in the shipped export.
  expect(await page.evaluate(() => typeof window.uvoToast)).toBe("undefined");
  const viewport = page.getByRole("region", { name: "Notifications (F8)" });
  await page.locator("#signin-email").fill("nobody-here@example.com");
  await page.locator("#signin-password").fill("not-the-password");
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  const first = viewport.getByText("Invalid email or password. Please check your credentials and try again.");
  await expect(first).toBeVisible({ timeout: 20_000 });
  // The second failure (the Google popup closed) arrives while the first toast still shows.
  const popupOpened = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Sign in with Google" }).click();
  await (await popupOpened).close();
  await expect(first).toHaveCount(0);
  await expect(viewport.getByRole("listitem")).toHaveCount(1);
  await expect(viewport.getByRole("listitem")).toContainText("Sign In Error");
});

test("the not-found page", async ({ page }) => {
  const response = await page.goto("/404.html");
  expect(response?.status()).toBe(200);
  await expect(page.getByText("This page could not be found.")).toBeVisible();
  await expect(page).toHaveTitle("404: This page could not be found.");
});

test("an unknown address shows the not-found page with status 404; API paths answer JSON", async ({
  page,
  request,
}) => {
  for (const address of ["/no-such-page/", "/no/such/page", "/dashboard/no-such-part/"]) {
    const response = await page.goto(address);
    expect(response?.status(), address).toBe(404);
    expect(response?.headers()["content-type"], address).toContain("text/html");
    await expect(page.getByText("This page could not be found.")).toBeVisible();
    await expect(page.getByText("404", { exact: true })).toBeVisible();
    await expect(page).toHaveTitle("404: This page could not be found.");
  }
  const api = await request.get("/v1/no-such-endpoint");
  expect(api.status()).toBe(404);
  expect(api.headers()["content-type"]).toContain("application/json");
  expect(await api.json()).toMatchObject({ error: { status: "NOT_FOUND" } });
});

test("colour themes change the accent tokens only in dark mode", async ({ page }) => {
  await page.goto("/auth/login/");
  const tokens = await page.evaluate(() => {
    const root = document.documentElement;
    const saved = root.className;
    const read = (classes: string) => {
      root.className = classes;
      const style = getComputedStyle(root);
      return ["--primary", "--accent", "--ring", "--background"]
        .map((t) => style.getPropertyValue(t).trim())
        .join(" | ");
    };
    const result = Object.fromEntries(
      [
        "light",
        "light theme-blue",
        "light theme-green",
        "dark",
        "dark theme-blue",
        "dark theme-green",
        "dark theme-purple",
      ].map((c) => [c, read(c)]),
    );
    root.className = saved;
    return result;
  });
  const lightDefault = "12 87% 45% | 279 35% 49% | 12 87% 55% | 0 0% 100%";
  const darkDefault = "12 87% 50% | 279 35% 55% | 12 87% 60% | 240 1% 10%";
  expect(tokens).toEqual({
    light: lightDefault,
    "light theme-blue": lightDefault,
    "light theme-green": lightDefault,
    dark: darkDefault,
    "dark theme-blue": "217 91% 65% | 217 50% 55% | 217 91% 75% | 240 1% 10%",
    "dark theme-green": "142 65% 50% | 142 50% 45% | 142 65% 60% | 240 1% 10%",
    "dark theme-purple": darkDefault,
  });
});

test("without analytics settings the pages load nothing from other hosts", async ({ page, baseURL }) => {
  const origin = new URL(baseURL!).origin;
  const foreign: string[] = [];
  page.on("request", (r) => {
    const url = new URL(r.url());
    if (url.protocol.startsWith("http") && url.origin !== origin) foreign.push(r.url());
  });
  for (const route of ["/", "/auth/login/", "/dashboard/"]) {
    await page.goto(route);
    await page.waitForLoadState("networkidle");
  }
  expect(foreign).toEqual([]);
});
