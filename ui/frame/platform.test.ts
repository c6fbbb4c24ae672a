// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { isDesktopShell, isNativePlatform } from "./platform";
import { BRIDGE_GLOBAL_NAMES } from "./bridge/globals";

const w = window as unknown as Record<string, unknown>;

afterEach(() => {
  for (const name of BRIDGE_GLOBAL_NAMES) delete w[name];
  delete w.Capacitor;
});

describe("platform tests", () => {
  it.each([
    { name: "browser", globals: {}, desktop: false, native: false },
    {
      name: "desktop shell, first name",
      globals: { [BRIDGE_GLOBAL_NAMES[0]]: { invoke() {} } },
      desktop: true,
      native: false,
    },
    { name: "desktop shell, second name", globals: { [BRIDGE_GLOBAL_NAMES[1]]: {} }, desktop: true, native: false },
    { name: "mobile shell", globals: { Capacitor: { isNativePlatform: () => true } }, desktop: false, native: true },
    {
      name: "mobile bridge in a browser",
      globals: { Capacitor: { isNativePlatform: () => false } },
      desktop: false,
      native: false,
    },
  ])("$name", ({ globals, desktop, native }) => {
    Object.assign(w, globals);
    expect(isDesktopShell()).toBe(desktop);
    expect(isNativePlatform()).toBe(native);
  });

  it("is not cached: the answer follows the window", () => {
    expect(isDesktopShell()).toBe(false);
    w[BRIDGE_GLOBAL_NAMES[0]] = {};
    expect(isDesktopShell()).toBe(true);
  });
});
