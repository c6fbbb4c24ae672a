import { defineConfig } from "@playwright/test";

// Browser tests drive Debian's Chromium; no browser is downloaded.
export default defineConfig({
  testDir: "./e2e",
  // Starts the real uvo-backend on a free port, serving out/; tests take its address from the baseURL fixture.
  globalSetup: "./e2e/global-setup.ts",
  timeout: 60_000,
  fullyParallel: false,
  workers: 1,
  reporter: [["list"]],
  use: {
    launchOptions: {
      executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
      args: [
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
      ],
    },
  },
});
