"use client";

// The sound palette: play(cue, options), the `complete` shortcut and the sound preference.

import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import { useMotion } from "./motion";
import {
  mayPlay,
  parseSoundPref,
  soundAvailable,
  soundEnabled,
  SOUND_KEY,
  type PlayOptions,
  type SoundPref,
} from "./sound_gate";
import { SOUND_PALETTE, type Cue, type Voice } from "./sound_palette";
import { readStored, removeStored, writeStored } from "./storage";
import { hasAudioOutput, playVoices, resumeOutput } from "./synth";

export interface Sound {
  play: (cue: Cue, options?: PlayOptions) => boolean;
  playComplete: () => boolean;
  enabled: boolean;
  setEnabled: (on: boolean) => void;
  pref: SoundPref;
  setPref: (pref: SoundPref) => void;
  available: boolean;
}

const SILENT: Sound = {
  play: () => false,
  playComplete: () => false,
  enabled: false,
  setEnabled: () => {},
  pref: "default",
  setPref: () => {},
  available: false,
};

const SoundContext = createContext<Sound>(SILENT);

export function useSound(): Sound {
  return useContext(SoundContext);
}

// A preference set during this page's life wins over storage (which may refuse the write).
let prefInMemory: SoundPref | null = null;

function currentPref(): SoundPref {
  return prefInMemory ?? parseSoundPref(readStored("local", SOUND_KEY));
}

export function SoundProvider({
  palette = SOUND_PALETTE,
  defaultOn = false,
  children,
}: {
  palette?: Record<Cue, readonly Voice[]>;
  defaultOn?: boolean;
  children: ReactNode;
}) {
  const { dial, reducedMotion } = useMotion();
  const [pref, setPrefState] = useState<SoundPref>(() => (typeof window === "undefined" ? "default" : currentPref()));
  const enabled = soundEnabled(pref, reducedMotion, defaultOn, dial);

  const setPref = useCallback((next: SoundPref) => {
    if (next === "default") {
      prefInMemory = null;
      removeStored("local", SOUND_KEY);
    } else {
      prefInMemory = next;
      writeStored("local", SOUND_KEY, next);
      if (next === "on") resumeOutput();
    }
    setPrefState(next);
  }, []);

  const play = useCallback(
    (cue: Cue, options: PlayOptions = {}) => {
      if (!mayPlay(cue, options, enabled, dial)) return false;
      const voices = palette[cue];
      return voices ? playVoices(voices) : false;
    },
    [enabled, dial, palette],
  );

  const value = useMemo<Sound>(
    () => ({
      play,
      playComplete: () => play("complete"),
      enabled,
      setEnabled: (on: boolean) => setPref(on ? "on" : "off"),
      pref,
      setPref,
      available: soundAvailable(hasAudioOutput(), dial),
    }),
    [play, enabled, pref, setPref, dial],
  );
  return <SoundContext.Provider value={value}>{children}</SoundContext.Provider>;
}

/** Tests only: forget the in-memory preference. */
export function resetSoundPrefForTests(): void {
  prefInMemory = null;
}
