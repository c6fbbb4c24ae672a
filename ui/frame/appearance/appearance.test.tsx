// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppearanceProvider, useAppearance, type Appearance } from "./appearance";

let systemDark = false;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  document.head.innerHTML = "";
  document.documentElement.className = "";
  document.documentElement.style.colorScheme = "";
  vi.stubGlobal("matchMedia", (q: string) => ({
    matches: systemDark && q === "(prefers-color-scheme: dark)",
    media: q,
    addEventListener() {},
    removeEventListener() {},
  }));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const CHOICES: Appearance[] = ["light", "dark", "system"];
function Probe() {
  const a = useAppearance();
  return (
    <>
      <p data-testid="a">{`${a.theme}/${a.resolvedTheme}`}</p>
      {CHOICES.map((c) => (
        <button key={c} onClick={() => a.setTheme(c)}>
          {c}
        </button>
      ))}
    </>
  );
}

const root = () => ({
  classes: [...document.documentElement.classList].sort().join(" "),
  scheme: document.documentElement.style.colorScheme,
});

describe("appearance service", { timeout: 30_000 }, () => {
  it.each([
    { name: "nothing stored reads light", stored: null, dark: true, shown: "light/light" },
    { name: "stored dark", stored: "dark", dark: false, shown: "dark/dark" },
    { name: "system follows a dark system", stored: "system", dark: true, shown: "system/dark" },
    { name: "an unknown value reads light", stored: "sepia", dark: false, shown: "light/light" },
  ])("$name", ({ stored, dark, shown }) => {
    systemDark = dark;
    if (stored) localStorage.setItem("theme", stored);
    render(
      <AppearanceProvider>
        <Probe />
      </AppearanceProvider>,
    );
    expect(screen.getByTestId("a")).toHaveTextContent(shown);
  });

  it.each([
    { choice: "dark" as const, dark: false, classes: "dark", scheme: "dark" },
    { choice: "light" as const, dark: true, classes: "light", scheme: "light" },
    { choice: "system" as const, dark: true, classes: "dark", scheme: "dark" },
    { choice: "system" as const, dark: false, classes: "light", scheme: "light" },
  ])(
    "setting $choice (system dark: $dark) stores it and applies the class at once",
    ({ choice, dark, classes, scheme }) => {
      systemDark = dark;
      render(
        <AppearanceProvider>
          <Probe />
        </AppearanceProvider>,
      );
      act(() => {
        fireEvent.click(screen.getByRole("button", { name: choice }));
      });
      expect(localStorage.getItem("theme")).toBe(choice);
      expect(root()).toEqual({ classes, scheme });
      // Colour transitions are off while the class changes, and back on right after.
      expect(document.head.innerHTML).toContain("transition:none!important");
      act(() => {
        vi.runOnlyPendingTimers();
      });
      expect(document.head.innerHTML).not.toContain("transition:none!important");
    },
  );
});
