// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { themeScript } from "./theme_script";

function run(stored: string | null, systemDark: boolean, startClasses: string[] = []) {
  const root = document.documentElement;
  root.className = startClasses.join(" ");
  root.style.colorScheme = "";
  localStorage.clear();
  if (stored !== null) localStorage.setItem("theme", stored);
  vi.stubGlobal("matchMedia", (q: string) => ({
    matches: q === "(prefers-color-scheme: dark)" && systemDark,
    media: q,
  }));
  new Function(themeScript)();
  return { classes: [...root.classList].sort(), scheme: root.style.colorScheme };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("before-paint appearance script", () => {
  it.each([
    { name: "nothing stored, light system", stored: null, dark: false, want: { classes: ["light"], scheme: "light" } },
    {
      name: "nothing stored, dark system stays light",
      stored: null,
      dark: true,
      want: { classes: ["light"], scheme: "light" },
    },
    { name: "stored light", stored: "light", dark: true, want: { classes: ["light"], scheme: "light" } },
    { name: "stored dark", stored: "dark", dark: false, want: { classes: ["dark"], scheme: "dark" } },
    { name: "system, system dark", stored: "system", dark: true, want: { classes: ["dark"], scheme: "dark" } },
    { name: "system, system light", stored: "system", dark: false, want: { classes: ["light"], scheme: "light" } },
    { name: "any other value becomes a class", stored: "sepia", dark: true, want: { classes: ["sepia"], scheme: "" } },
    {
      name: "old classes are removed",
      stored: "dark",
      dark: false,
      start: ["light", "theme-blue"],
      want: { classes: ["dark", "theme-blue"], scheme: "dark" },
    },
  ])("$name", ({ stored, dark, start, want }) => {
    expect(run(stored, dark, start)).toEqual(want);
  });

  it("ignores storage that cannot be read", () => {
    const root = document.documentElement;
    root.className = "light";
    const spy = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(() => new Function(themeScript)()).not.toThrow();
    expect([...root.classList]).toEqual([]);
    spy.mockRestore();
  });
});
