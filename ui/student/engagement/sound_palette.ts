// The five synthesized cues: each one or more sine voices.

export interface Voice {
  type: OscillatorType;
  freq: number;
  freqEnd?: number;
  gain: number;
  attackMs?: number;
  releaseMs?: number;
  startMs?: number;
  detuneCents?: number;
  exp?: boolean;
  lowpassHz?: number;
}

export type Cue = "tick" | "rise" | "complete" | "burst" | "send";

export const SOUND_PALETTE: Record<Cue, readonly Voice[]> = {
  tick: [{ type: "sine", freq: 587, gain: 0.1, attackMs: 4, releaseMs: 60, lowpassHz: 2200 }],
  rise: [{ type: "sine", freq: 440, freqEnd: 587, gain: 0.13, attackMs: 6, releaseMs: 160, lowpassHz: 2600 }],
  complete: [
    { type: "sine", freq: 440, startMs: 0, gain: 0.12, attackMs: 6, releaseMs: 120, lowpassHz: 2600 },
    { type: "sine", freq: 587, startMs: 150, gain: 0.12, attackMs: 6, releaseMs: 120, lowpassHz: 2600 },
  ],
  burst: [
    {
      type: "sine",
      freq: 392,
      startMs: 0,
      gain: 0.15,
      attackMs: 6,
      releaseMs: 420,
      detuneCents: 4,
      exp: true,
      lowpassHz: 2800,
    },
    {
      type: "sine",
      freq: 523,
      startMs: 55,
      gain: 0.15,
      attackMs: 6,
      releaseMs: 420,
      detuneCents: -4,
      exp: true,
      lowpassHz: 2800,
    },
    {
      type: "sine",
      freq: 659,
      startMs: 110,
      gain: 0.15,
      attackMs: 6,
      releaseMs: 420,
      detuneCents: 4,
      exp: true,
      lowpassHz: 2800,
    },
  ],
  send: [{ type: "sine", freq: 620, freqEnd: 280, gain: 0.11, attackMs: 6, releaseMs: 200, lowpassHz: 1000 }],
};

/** A voice's schedule in seconds from `now`: start, end of attack, end of release, oscillator stop. */
export function voiceTimes(voice: Voice, now: number): { start: number; peak: number; end: number; stop: number } {
  const start = now + (voice.startMs ?? 0) / 1000;
  const attack = Math.max(2, voice.attackMs ?? 2) / 1000;
  const release = Math.max(10, voice.releaseMs ?? 40) / 1000;
  const peak = start + attack;
  const end = peak + release;
  return { start, peak, end, stop: end + 0.02 };
}
