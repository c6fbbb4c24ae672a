// The Settings screen's rules: the working navigation map, when a toast switch confirms its save, the picture
// checks and the letter shown without a picture.
import { AVATAR_MAX_BYTES } from "../defaults";
import type { NavPlacement } from "../types";

/** One place per movable route: the stored place, or "main" when none (or an unknown one) is stored. */
export function workingNavMap(
  routes: readonly string[],
  stored: Record<string, unknown> | null | undefined,
): Record<string, NavPlacement> {
  return Object.fromEntries(routes.map((r) => [r, stored?.[r] === "more" ? "more" : "main"]));
}

/** The stored layout to fall back to after a failed save (an empty map when none is stored). */
export function storedNavLayout(stored: unknown): Record<string, NavPlacement> {
  if (!stored || typeof stored !== "object") return {};
  const out: Record<string, NavPlacement> = {};
  for (const [k, v] of Object.entries(stored as Record<string, unknown>)) if (v === "more" || v === "main") out[k] = v;
  return out;
}

export type ToastSwitchKey = "showPageUpdateToasts" | "showUvoCoinToasts";

/** A saved toast switch confirms with "Preferences Updated" when general update toasts were on before the change. */
export function confirmsToastSwitch(generalBefore: boolean): boolean {
  return generalBefore;
}

/** A stored toast switch: missing (or anything but false) counts as on. */
export function toastSwitchOn(prefs: Record<string, unknown> | null | undefined, key: ToastSwitchKey): boolean {
  return prefs?.[key] !== false;
}

export interface FileProblem {
  title: string;
  description: string;
}

/** Why a picked picture is refused, or null when it is accepted. */
export function avatarFileProblem(file: { type: string; size: number }): FileProblem | null {
  if (!file.type.startsWith("image/"))
    return { title: "Invalid File Type", description: "Please select an image file." };
  if (file.size > AVATAR_MAX_BYTES) return { title: "File Too Large", description: "Image must be smaller than 2MB." };
  return null;
}

/** The letter in place of a picture: the full name's first letter, else the e-mail's, else "U". */
export function avatarLetter(fullName: string | null | undefined, email: string | null | undefined): string {
  for (const text of [fullName, email]) {
    const t = (text ?? "").trim();
    if (t) return t.charAt(0).toUpperCase();
  }
  return "U";
}

/** The deletion confirmation accepts exactly "DELETE". */
export function deletionConfirmed(typed: string): boolean {
  return typed === "DELETE";
}

export const COLOUR_THEMES = [
  { name: "magenta", swatch: "hsl(334, 67%, 50%)" },
  { name: "blue", swatch: "hsl(217, 91%, 60%)" },
  { name: "green", swatch: "hsl(142, 71%, 45%)" },
] as const;

/** The colour theme marked as current: the stored one, or "magenta" when none is stored. */
export function currentColourTheme(prefs: Record<string, unknown> | null | undefined): string {
  const t = prefs?.theme;
  return typeof t === "string" && t ? t : "magenta";
}
