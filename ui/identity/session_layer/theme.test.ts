// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { applyTheme } from "./theme";

describe("applyTheme", () => {
  it.each([
    { before: "dark theme-blue", theme: "green", after: ["dark", "theme-green"] },
    { before: "light", theme: undefined, after: ["light", "theme-orange"] },
    { before: "theme-orange theme-rose x", theme: "", after: ["x", "theme-orange"] },
    { before: "theme-a-b theme-violet", theme: "violet", after: ["theme-a-b", "theme-violet"] },
  ])("$before + $theme", ({ before, theme, after }) => {
    const root = document.createElement("html");
    root.className = before;
    applyTheme(theme, root);
    expect(Array.from(root.classList).sort()).toEqual([...after].sort());
  });
});
