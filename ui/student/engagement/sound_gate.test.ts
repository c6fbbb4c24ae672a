import { describe, expect, it } from "vitest";
import { mayPlay, parseSoundPref, soundAvailable, soundEnabled } from "./sound_gate";

describe("sound preference", () => {
  it.each([
    ["on", "on"],
    ["off", "off"],
    [null, "default"],
    ["loud", "default"],
  ] as const)("stored %s → %s", (stored, pref) => {
    expect(parseSoundPref(stored)).toBe(pref);
  });

  // pref, reduced motion, default on, dial → enabled
  it.each([
    ["on", true, true, 3, true],
    ["off", false, true, 3, false],
    ["default", false, true, 3, true],
    ["default", true, true, 3, false],
    ["default", false, false, 3, true],
    ["default", false, false, 2, false],
    ["default", true, false, 3, false],
  ] as const)("%s, reduced motion %s, default on %s, dial %i → %s", (pref, reduced, defaultOn, dial, want) => {
    expect(soundEnabled(pref, reduced, defaultOn, dial)).toBe(want);
  });

  it.each([
    [true, 2, true],
    [true, 1, false],
    [false, 3, false],
  ] as const)("audio %s at dial %i is available: %s", (audio, dial, want) => {
    expect(soundAvailable(audio, dial)).toBe(want);
  });
});

describe("mayPlay", () => {
  // cue, options, enabled, dial → plays
  it.each([
    ["complete", {}, true, 3, true],
    ["complete", {}, false, 3, false],
    ["complete", {}, true, 1, false],
    ["complete", {}, true, 2, true],
    ["send", { sober: true }, true, 3, false],
    ["burst", {}, true, 3, false],
    ["burst", { accent: true }, true, 3, true],
    ["burst", { accent: true, sober: true }, true, 3, false],
    ["tick", { accent: true }, true, 0, false],
  ] as const)("%s %j, enabled %s, dial %i → %s", (cue, options, enabled, dial, want) => {
    expect(mayPlay(cue, options, enabled, dial)).toBe(want);
  });
});
