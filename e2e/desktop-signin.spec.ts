// The desktop program's Google sign-in through the system browser, end to end and for real: the program
// (under a private Xvfb display, driven through WebKitWebDriver) opens the hand-off address with the system's
// default handler for web addresses, which here records it; the test's "system browser" (Playwright's
// Chromium) opens that address, signs in through the development identity provider and is sent to
// "redovivid://auth-callback#…"; that address is handed to a second copy of the program, as the system does
// with the scheme's handler, and the first copy ends signed in on /dashboard. An answer carrying another
// attempt's request state fails with the mismatch message.
//
// The embedded UI reaches the backend at the address it was built with (.env: http://127.0.0.1:8790), so
// this test serves a backend of its own there.

import { spawn, type ChildProcess } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import type { Page } from "@playwright/test";
import { expect, test } from "@playwright/test";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const BIN = path.join(path.resolve(ROOT, process.env.BUILD_DIR ?? "build"), "bin");
const PROGRAM = process.env.UVO_STUDIO_BINARY ?? path.join(BIN, "uvo-studio");
const BACKEND = process.env.UVO_BACKEND_BINARY ?? path.join(BIN, "uvo-backend");
const BACKEND_ADDRESS = "127.0.0.1:8790";
const WEB_APP = `http://${BACKEND_ADDRESS}`;
const MISMATCH = "Sign-in response did not match this request. Please try again.";

test.describe.configure({ mode: "serial", timeout: 240_000 });

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

async function until<T>(
  what: string,
  probe: () => Promise<T | undefined | null | false>,
  limitMs = 90_000,
): Promise<T> {
  const deadline = Date.now() + limitMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}${last ? `: ${String(last)}` : ""}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function stop(child: ChildProcess | undefined): Promise<void> {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const ended = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  child.kill("SIGTERM");
  return ended;
}

function exitCode(child: ChildProcess): Promise<number | null> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((resolve) => child.once("exit", (code) => resolve(code)));
}

/** A small W3C WebDriver client for WebKitWebDriver attached to the running program. */
class Driver {
  private session = "";
  constructor(private readonly base: string) {}

  async command(method: string, route: string, body?: unknown): Promise<unknown> {
    const response = await fetch(this.base + route, {
      method,
      headers: { "Content-Type": "application/json" },
      body: method === "GET" ? undefined : JSON.stringify(body ?? {}),
    });
    const answer = (await response.json()) as { value: unknown };
    if (!response.ok) throw new Error(`WebDriver ${method} ${route}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  async open(): Promise<void> {
    const value = await until(
      "a WebDriver session on the program",
      async () =>
        (await this.command("POST", "/session", { capabilities: { alwaysMatch: {} } })) as { sessionId: string },
    );
    this.session = value.sessionId;
  }

  async close(): Promise<void> {
    if (this.session) await this.command("DELETE", `/session/${this.session}`).catch(() => undefined);
  }

  url(): Promise<string> {
    return this.command("GET", `/session/${this.session}/url`) as Promise<string>;
  }

  navigate(url: string): Promise<unknown> {
    return this.command("POST", `/session/${this.session}/url`, { url });
  }

  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.command("POST", `/session/${this.session}/execute/sync`, { script, args }) as Promise<T>;
  }

  /** A real click on the button whose text is `text`. */
  async clickButton(text: string): Promise<void> {
    const element = (await this.command("POST", `/session/${this.session}/element`, {
      using: "xpath",
      value: `//button[normalize-space(.)=${JSON.stringify(text)}]`,
    })) as Record<string, string>;
    const id = Object.values(element)[0];
    await this.command("POST", `/session/${this.session}/element/${id}/click`);
  }
}

interface Desktop {
  root: string;
  env: NodeJS.ProcessEnv;
  opened: string;
  children: ChildProcess[];
  driver: Driver;
}

let desktop: Desktop;
// Everything started for this file, stopped afterwards even when the set-up fails half-way.
const started: ChildProcess[] = [];
let scratch = "";

/** Starts Xvfb on a free display number; resolves with ":<n>". */
function startDisplay(children: ChildProcess[]): Promise<string> {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  children.push(xvfb);
  return new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3]!.on("data", (chunk) => {
      text += String(chunk);
      if (text.includes("\n")) resolve(":" + text.trim());
    });
    xvfb.once("exit", (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
}

function startBackend(children: ChildProcess[], dataDir: string): Promise<void> {
  const backend = spawn(
    BACKEND,
    [
      "--address",
      BACKEND_ADDRESS,
      "--data-dir",
      dataDir,
      "--web-root",
      path.join(ROOT, "out"),
      "--admin-email",
      "admin@uvo.local",
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  children.push(backend);
  let stderr = "";
  backend.stderr!.on("data", (c) => (stderr += String(c)));
  return new Promise((resolve, reject) => {
    createInterface({ input: backend.stdout! }).on("line", (line) => {
      if (line.startsWith("uvo-backend listening on ")) resolve();
    });
    backend.once("exit", (code) =>
      reject(
        new Error(
          `uvo-backend could not serve ${BACKEND_ADDRESS} (the address the embedded UI uses; is it taken?), code ${code}:\n${stderr}`,
        ),
      ),
    );
  });
}

/** Runs another copy of the program with `args`, as the system runs the scheme's handler; resolves with its exit code. */
function secondCopy(args: string[]): Promise<number | null> {
  const child = spawn(PROGRAM, args, { env: desktop.env, stdio: "ignore" });
  desktop.children.push(child);
  return exitCode(child);
}

/** The addresses the program opened with the default web handler so far. */
function openedAddresses(): string[] {
  if (!existsSync(desktop.opened)) return [];
  return readFileSync(desktop.opened, "utf8").split("\n").filter(Boolean);
}

/** Clicks "Sign in with Google" in the program and resolves with the hand-off address it opened. */
async function startDesktopSignIn(): Promise<string> {
  const before = openedAddresses().length;
  await until("the login screen", async () => {
    await desktop.driver.clickButton("Sign in with Google");
    return true;
  });
  return until("the hand-off address", async () => openedAddresses()[before]);
}

async function pageText(): Promise<string> {
  return desktop.driver.execute<string>("return document.body ? document.body.innerText : ''");
}

/** Resolves with the first "redovivid://" address the page sends the browser to (Chromium has no handler). */
async function appAddressFrom(page: Page): Promise<() => Promise<string>> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Page.enable");
  const seen = new Promise<string>((resolve) => {
    cdp.on("Page.frameRequestedNavigation", (e: { url: string }) => {
      if (e.url.startsWith("redovivid://")) resolve(e.url);
    });
  });
  return () => seen;
}

async function chooseAccount(page: Page, email: string, name: string): Promise<void> {
  const popupOpened = page.waitForEvent("popup");
  await page.getByRole("button", { name: /^(Continue|Sign in) with Google$/ }).click();
  const popup = await popupOpened;
  await popup.locator("#email").fill(email);
  await popup.locator("#name").fill(name);
  await popup.getByRole("button", { name: "Continue" }).click();
}

test.beforeAll(async () => {
  for (const binary of [PROGRAM, BACKEND]) {
    if (!existsSync(binary)) throw new Error(`${binary} is missing: build it first (make build).`);
  }
  const root = mkdtempSync(path.join(tmpdir(), "uvo-desktop-signin-"));
  scratch = root;
  const children = started;
  // The system's default handler for web addresses: a recorder, installed the way the desktop finds handlers.
  const opened = path.join(root, "opened.txt");
  const recorder = path.join(root, "record-url");
  writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(recorder, 0o755);
  mkdirSync(path.join(root, "data/applications"), { recursive: true });
  mkdirSync(path.join(root, "config"), { recursive: true });
  mkdirSync(path.join(root, "rendezvous"), { recursive: true });
  writeFileSync(
    path.join(root, "data/applications/uvo-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${recorder} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(
    path.join(root, "config/mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=uvo-test-browser.desktop\nx-scheme-handler/https=uvo-test-browser.desktop\n",
  );
  await startBackend(children, path.join(root, "backend"));
  const display = await startDisplay(children);
  const inspector = await freePort();
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: path.join(root, "data"),
    XDG_CONFIG_HOME: path.join(root, "config"),
    XDG_CACHE_HOME: path.join(root, "cache"),
    // This run's copies meet each other here, not in /tmp.
    UVO_RENDEZVOUS_DIR: path.join(root, "rendezvous"),
    // No shader cache: the GPU helper processes would still be writing it into the folder after the program ends.
    MESA_SHADER_CACHE_DISABLE: "true",
  };
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const first = spawn(PROGRAM, [], {
    env: { ...env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}` },
    stdio: "ignore",
  });
  children.push(first);
  const driverPort = await freePort();
  children.push(
    spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspector}`], { stdio: "ignore" }),
  );
  const driver = new Driver(`http://127.0.0.1:${driverPort}`);
  desktop = { root, env, opened, children, driver };
  await until("WebKitWebDriver", async () => (await fetch(`http://127.0.0.1:${driverPort}/status`)).ok);
  await driver.open();
  await driver.navigate("uvo://localhost/auth/login/");
});

test.afterAll(async () => {
  if (desktop) await desktop.driver.close();
  for (const child of started.reverse()) await stop(child);
  // The desktop program's helper processes may still be writing their caches for a moment after it ends.
  if (scratch) rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test("an answer carrying another attempt's request state fails with the mismatch message", async () => {
  const handOff = new URL(await startDesktopSignIn());
  expect(`${handOff.origin}${handOff.pathname}`).toBe(`${WEB_APP}/auth/desktop/`);
  expect(handOff.searchParams.get("provider")).toBe("google");
  expect(handOff.searchParams.get("redirect")).toBe("redovivid://auth-callback");
  const state = handOff.searchParams.get("state")!;
  expect(state).toMatch(/^[0-9a-f]{32}$/);

  const other = state.replace(/^./, (c) => (c === "0" ? "1" : "0"));
  const code = await secondCopy([`redovivid://auth-callback#provider=google&id_token=forged&state=${other}`]);
  expect(code).toBe(0);
  await until("the mismatch message", async () => (await pageText()).includes(MISMATCH));
  expect(await desktop.driver.url()).toMatch(/^uvo:\/\/localhost\/auth\/login\/?$/);
});

test("Google sign-in through the system browser ends signed in on the dashboard", async ({ browser }) => {
  const email = `desktop-${Date.now().toString(36)}@example.com`;
  const name = "Dana Desktop";
  // The account already has its profile (made on the hosted web app), so the sign-in goes straight in.
  {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(`${WEB_APP}/auth/login/`);
    await chooseAccount(page, email, name);
    const dialog = page.getByRole("dialog", { name: "Complete Your Profile" });
    await dialog.getByLabel("Date of Birth").fill("1990-04-04");
    await dialog.getByRole("checkbox", { name: /I agree to the/ }).check();
    await dialog.getByRole("button", { name: "I'm a Student" }).click();
    await expect(page).toHaveURL(/\/dashboard\/?$/, { timeout: 30_000 });
    await context.close();
  }

  const handOff = await startDesktopSignIn();
  const context = await browser.newContext();
  const page = await context.newPage();
  const answer = await appAddressFrom(page);
  await page.goto(handOff);
  await expect(page.getByText("Sign in to Uvo Studio")).toBeVisible();
  await chooseAccount(page, email, name);
  await expect(page.getByText("You can close this tab.")).toBeVisible({ timeout: 30_000 });
  const address = await answer();
  expect(address.startsWith("redovivid://auth-callback#provider=google&id_token=")).toBe(true);
  await context.close();

  expect(await secondCopy([address])).toBe(0);
  await until("the dashboard", async () => /^uvo:\/\/localhost\/dashboard\/?$/.test(await desktop.driver.url()));
  await until("the signed-in toast", async () => (await pageText()).includes("Successfully signed in with Google."));
  // The program kept the answer as its current deep link.
  const current = await desktop.driver.execute<string[] | null>(
    "return window.__UVO_INTERNALS__.invoke('plugin:deep-link|get_current')",
  );
  expect(current).toEqual([address]);
});
