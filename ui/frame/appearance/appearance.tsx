"use client";

// The appearance service: "light", "dark" or "system", kept under "theme" in local storage and applied as a
// class on the page root. Colour transitions are switched off while the class changes.

import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { THEME_STORAGE_KEY } from "./theme_script";

export type Appearance = "light" | "dark" | "system";

interface AppearanceContextValue {
  theme: Appearance;
  resolvedTheme: "light" | "dark";
  setTheme: (theme: Appearance) => void;
}

const AppearanceContext = createContext<AppearanceContextValue | null>(null);
const DARK_QUERY = "(prefers-color-scheme: dark)";

function readStored(): Appearance {
  try {
    const v = localStorage.getItem(THEME_STORAGE_KEY);
    return v === "dark" || v === "system" || v === "light" ? v : "light";
  } catch {
    return "light";
  }
}

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

function applyToRoot(resolved: "light" | "dark"): void {
  const root = document.documentElement;
  const style = document.createElement("style");
  style.appendChild(document.createTextNode("*,*::before,*::after{transition:none!important}"));
  document.head.appendChild(style);
  root.classList.remove("light", "dark");
  root.classList.add(resolved);
  root.style.colorScheme = resolved;
  // Force a style recalculation, then let transitions back in on the next frame.
  void window.getComputedStyle(document.body).opacity;
  setTimeout(() => style.remove(), 1);
}

export function AppearanceProvider({ children }: { children: ReactNode }) {
  // null until the stored choice has been read on mount, so nothing is re-applied before that.
  const [stored, setThemeState] = useState<Appearance | null>(null);
  const theme: Appearance = stored ?? "light";
  const [systemDark, setSystemDark] = useState(false);

  useEffect(() => {
    // Adopt what the before-paint script applied; external state is read once on mount.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setThemeState(readStored());
    setSystemDark(systemPrefersDark());
    if (typeof window.matchMedia !== "function") return;
    const mq = window.matchMedia(DARK_QUERY);
    const onChange = () => setSystemDark(mq.matches);
    mq.addEventListener("change", onChange);
    return () => mq.removeEventListener("change", onChange);
  }, []);

  const resolvedTheme: "light" | "dark" = theme === "system" ? (systemDark ? "dark" : "light") : theme;

  useEffect(() => {
    if (stored === null) return;
    const root = document.documentElement;
    if (
      !root.classList.contains(resolvedTheme) ||
      root.classList.contains(resolvedTheme === "dark" ? "light" : "dark")
    ) {
      applyToRoot(resolvedTheme);
    }
  }, [stored, resolvedTheme]);

  const setTheme = useCallback((next: Appearance) => {
    try {
      localStorage.setItem(THEME_STORAGE_KEY, next);
    } catch {
      // Storage may be unavailable; the choice still applies to this page.
    }
    setThemeState(next);
    applyToRoot(next === "system" ? (systemPrefersDark() ? "dark" : "light") : next);
  }, []);

  const value = useMemo(() => ({ theme, resolvedTheme, setTheme }), [theme, resolvedTheme, setTheme]);
  return <AppearanceContext.Provider value={value}>{children}</AppearanceContext.Provider>;
}

/** The current appearance and its setter. */
export function useAppearance(): AppearanceContextValue {
  const ctx = useContext(AppearanceContext);
  if (!ctx) throw new Error("useAppearance must be used inside AppearanceProvider");
  return ctx;
}
