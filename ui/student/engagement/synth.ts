// Plays a cue's voices through the Web Audio API. One audio output per page, made on first use.

import { voiceTimes, type Voice } from "./sound_palette";

type AudioContextCtor = new () => AudioContext;

let output: AudioContext | null = null;

function audioContextCtor(): AudioContextCtor | null {
  if (typeof window === "undefined") return null;
  const w = window as unknown as { AudioContext?: AudioContextCtor; webkitAudioContext?: AudioContextCtor };
  return w.AudioContext ?? w.webkitAudioContext ?? null;
}

/** Whether this browser has an audio output at all. */
export function hasAudioOutput(): boolean {
  return audioContextCtor() !== null;
}

/** The page's audio output (made on first use), or null without one. */
export function audioOutput(): AudioContext | null {
  if (output) return output;
  const Ctor = audioContextCtor();
  if (!Ctor) return null;
  output = new Ctor();
  return output;
}

/** Resumes the audio output (browsers start it suspended until a user gesture). */
export function resumeOutput(): void {
  try {
    void output?.resume().catch(() => {});
  } catch {
    // A closed or unavailable output stays silent.
  }
}

const FLOOR = 0.0001;

function scheduleVoice(ctx: AudioContext, voice: Voice): void {
  const t = voiceTimes(voice, ctx.currentTime);
  const osc = ctx.createOscillator();
  osc.type = voice.type;
  osc.frequency.setValueAtTime(voice.freq, t.start);
  if (voice.freqEnd !== undefined) osc.frequency.linearRampToValueAtTime(voice.freqEnd, t.end);
  if (voice.detuneCents !== undefined) osc.detune.setValueAtTime(voice.detuneCents, t.start);
  const level = ctx.createGain();
  level.gain.setValueAtTime(FLOOR, t.start);
  level.gain.linearRampToValueAtTime(voice.gain, t.peak);
  if (voice.exp) level.gain.exponentialRampToValueAtTime(FLOOR, t.end);
  else level.gain.linearRampToValueAtTime(FLOOR, t.end);
  osc.connect(level);
  let last: AudioNode = level;
  if (voice.lowpassHz !== undefined) {
    const filter = ctx.createBiquadFilter();
    filter.type = "lowpass";
    filter.frequency.setValueAtTime(voice.lowpassHz, t.start);
    level.connect(filter);
    last = filter;
  }
  last.connect(ctx.destination);
  osc.onended = () => {
    osc.disconnect();
    level.disconnect();
    if (last !== level) last.disconnect();
  };
  osc.start(t.start);
  osc.stop(t.stop);
}

/** Plays the voices now; false when there is no output or anything fails. */
export function playVoices(voices: readonly Voice[]): boolean {
  try {
    const ctx = audioOutput();
    if (!ctx) return false;
    void ctx.resume().catch(() => {});
    for (const v of voices) scheduleVoice(ctx, v);
    return true;
  } catch {
    return false;
  }
}
