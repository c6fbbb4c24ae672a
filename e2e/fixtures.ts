// Browser tests import `test` and `expect` from here: `baseURL` is the server started by global-setup.ts.
import { test as base, expect } from "@playwright/test";

export const test = base.extend({
  baseURL: async ({}, provide) => {
    const url = process.env.UVO_BASE_URL;
    if (!url) throw new Error("UVO_BASE_URL is not set: run the tests through playwright.config.ts (global-setup.ts).");
    await provide(url);
  },
});

export { expect };
