// Puts the user's colour theme on the page: the document root carries exactly one "theme-<name>" class.

import { DEFAULT_COLOUR_THEME } from "@/data/defaults";

const THEME_CLASS = /^theme-\w+$/;

/** Removes every "theme-<word>" class from `root` and adds "theme-" + `theme` ("orange" when missing). */
export function applyTheme(theme: string | null | undefined, root: HTMLElement = document.documentElement): void {
  for (const cls of Array.from(root.classList)) if (THEME_CLASS.test(cls)) root.classList.remove(cls);
  root.classList.add(`theme-${theme || DEFAULT_COLOUR_THEME}`);
}
