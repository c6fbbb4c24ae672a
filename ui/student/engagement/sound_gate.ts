// When a cue may sound.

export type SoundPref = "on" | "off" | "default";

export const SOUND_KEY = "amp:sound";

/** The stored preference: "on" or "off", anything else "default". */
export function parseSoundPref(stored: string | null): SoundPref {
  return stored === "on" || stored === "off" ? stored : "default";
}

/**
 * Whether sounds are enabled. "default" follows the provider: with sounds on by default, on unless reduced
 * motion is asked for; otherwise only at dial 3.
 */
export function soundEnabled(pref: SoundPref, reducedMotion: boolean, defaultOn: boolean, dial: number): boolean {
  if (pref === "on") return true;
  if (pref === "off") return false;
  if (reducedMotion) return false;
  return defaultOn || dial === 3;
}

/** Whether the Settings screen offers the switch: the browser can play audio and the dial allows sound. */
export function soundAvailable(hasAudio: boolean, dial: number): boolean {
  return hasAudio && dial >= 2;
}

export interface PlayOptions {
  accent?: boolean;
  sober?: boolean;
}

/** Whether `play(cue, options)` may sound: enabled, dial ≥ 2, not sober, and a burst only when accented. */
export function mayPlay(cue: string, options: PlayOptions, enabled: boolean, dial: number): boolean {
  if (!enabled || dial < 2 || options.sober) return false;
  if (cue === "burst" && !options.accent) return false;
  return true;
}
