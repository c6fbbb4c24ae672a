import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  type BannerState,
  CHECK_INTERVAL_MS,
  DISMISS_SNOOZE_MS,
  dismissBanner,
  downloadPercent,
  focusCheckDue,
  isSnoozed,
  offerUpdate,
  startCheckSchedule,
} from "./update_schedule";

const HOUR = 3_600_000;

describe("check schedule", () => {
  let focusListeners: (() => void)[];
  const focusSource = {
    addEventListener: (_: "focus", l: () => void) => focusListeners.push(l),
    removeEventListener: (_: "focus", l: () => void) => (focusListeners = focusListeners.filter((x) => x !== l)),
  };
  const focus = () => focusListeners.forEach((l) => l());

  beforeEach(() => {
    vi.useFakeTimers({ now: new Date("2026-12-16T09:00:00Z") });
    focusListeners = [];
  });
  afterEach(() => vi.useRealTimers());

  // A schedule whose check records its start the way the banner does.
  function schedule() {
    let last: number | null = null;
    const starts: number[] = [];
    const t0 = Date.now();
    const stop = startCheckSchedule({
      check: () => {
        last = Date.now();
        starts.push(last - t0);
      },
      lastCheckStartedAt: () => last,
      focusSource,
    });
    return { starts, stop };
  }

  // Steps: `advance` runs the timers, `sleep` moves the clock without them (a suspended computer), `focus`
  // is the window gaining focus. `want` lists when checks started, in ms after mount.
  type Step = { advance: number } | { sleep: number } | { focus: true };
  it.each<{ name: string; steps: Step[]; want: number[] }>([
    { name: "nothing before 3,000 ms", steps: [{ advance: 2_999 }], want: [] },
    { name: "first check 3,000 ms after mount", steps: [{ advance: 3_000 }], want: [3_000] },
    {
      name: "then every four hours",
      steps: [{ advance: 3 * CHECK_INTERVAL_MS }],
      want: [3_000, CHECK_INTERVAL_MS, 2 * CHECK_INTERVAL_MS, 3 * CHECK_INTERVAL_MS],
    },
    {
      name: "focus one hour after the last check: no check",
      steps: [{ advance: 3_000 }, { sleep: HOUR }, { focus: true }],
      want: [3_000],
    },
    {
      name: "focus five hours after the last check: a check at once",
      steps: [{ advance: 3_000 }, { sleep: 5 * HOUR }, { focus: true }],
      want: [3_000, 3_000 + 5 * HOUR],
    },
    {
      name: "focus exactly four hours after the last check: a check",
      steps: [{ advance: 3_000 }, { sleep: CHECK_INTERVAL_MS }, { focus: true }],
      want: [3_000, 3_000 + CHECK_INTERVAL_MS],
    },
    {
      name: "a focus check restarts the four hours for the next focus",
      steps: [{ advance: 3_000 }, { sleep: 5 * HOUR }, { focus: true }, { sleep: HOUR }, { focus: true }],
      want: [3_000, 3_000 + 5 * HOUR],
    },
    {
      name: "focus before the first check does not check",
      steps: [{ advance: 1_000 }, { focus: true }, { advance: 2_000 }],
      want: [3_000],
    },
  ])("$name", ({ steps, want }) => {
    const { starts, stop } = schedule();
    for (const step of steps) {
      if ("advance" in step) vi.advanceTimersByTime(step.advance);
      else if ("sleep" in step) vi.setSystemTime(Date.now() + step.sleep);
      else focus();
    }
    expect(starts).toEqual(want);
    stop();
  });

  it("stopping removes the timers and the focus listener", () => {
    const { starts, stop } = schedule();
    stop();
    vi.advanceTimersByTime(10 * CHECK_INTERVAL_MS);
    focus();
    expect(starts).toEqual([]);
    expect(focusListeners).toHaveLength(0);
  });

  it.each([
    { last: null, since: 10 * HOUR, want: false },
    { last: 0, since: CHECK_INTERVAL_MS - 1, want: false },
    { last: 0, since: CHECK_INTERVAL_MS, want: true },
    { last: 0, since: 5 * HOUR, want: true },
  ])("focus check due after $since ms (last check $last): $want", ({ last, since, want }) => {
    expect(focusCheckDue(last, (last ?? 0) + since)).toBe(want);
  });
});

describe("dismissal rule", () => {
  const t = Date.parse("2026-12-16T09:00:00Z");
  const v030 = { version: "0.3.0" };
  const v031 = { version: "0.3.1" };

  it.each([
    { name: "nothing dismissed", dismissed: null, offer: v030, at: t, shown: true },
    {
      name: "same version an hour after Later",
      dismissed: { version: "0.3.0", at: t },
      offer: v030,
      at: t + HOUR,
      shown: false,
    },
    {
      name: "same version just under 24 hours later",
      dismissed: { version: "0.3.0", at: t },
      offer: v030,
      at: t + DISMISS_SNOOZE_MS - 1,
      shown: false,
    },
    {
      name: "same version 24 hours later",
      dismissed: { version: "0.3.0", at: t },
      offer: v030,
      at: t + DISMISS_SNOOZE_MS,
      shown: true,
    },
    { name: "a newer version at once", dismissed: { version: "0.3.0", at: t }, offer: v031, at: t + HOUR, shown: true },
  ])("$name", ({ dismissed, offer, at, shown }) => {
    expect(isSnoozed(dismissed, offer.version, at)).toBe(!shown);
    const next = offerUpdate({ kind: "idle" }, offer, dismissed, at);
    expect(next).toEqual(shown ? { kind: "available", update: offer } : { kind: "idle" });
  });

  it.each<{ name: string; state: BannerState; want: BannerState }>([
    {
      name: "a newer offer replaces an older one",
      state: { kind: "available", update: v030 },
      want: { kind: "available", update: v031 },
    },
    {
      name: "a failed install gives way to a new offer",
      state: { kind: "error", message: "x" },
      want: { kind: "available", update: v031 },
    },
    {
      name: "a download is never interrupted",
      state: { kind: "downloading", pct: 40 },
      want: { kind: "downloading", pct: 40 },
    },
  ])("$name", ({ state, want }) => {
    expect(offerUpdate(state, v031, null, t)).toEqual(want);
  });

  it.each<{ name: string; state: BannerState; remembered: { version: string; at: number } | null }>([
    {
      name: "Later on an offer remembers its version and time",
      state: { kind: "available", update: v030 },
      remembered: { version: "0.3.0", at: t },
    },
    {
      name: "Dismiss on an error keeps the earlier dismissal",
      state: { kind: "error", message: "x" },
      remembered: { version: "0.2.9", at: t - HOUR },
    },
  ])("$name", ({ state, remembered }) => {
    const out = dismissBanner(state, { version: "0.2.9", at: t - HOUR }, t);
    expect(out.state).toEqual({ kind: "idle" });
    expect(out.dismissed).toEqual(remembered);
  });
});

describe("download percentage", () => {
  it.each([
    { downloaded: 0, total: null, want: null },
    { downloaded: 5000, total: undefined, want: null },
    { downloaded: 0, total: 1000, want: 0 },
    { downloaded: 4, total: 1000, want: 0 },
    { downloaded: 5, total: 1000, want: 1 },
    { downloaded: 333, total: 1000, want: 33 },
    { downloaded: 335, total: 1000, want: 34 },
    { downloaded: 994, total: 1000, want: 99 },
    { downloaded: 995, total: 1000, want: 100 },
    { downloaded: 1000, total: 1000, want: 100 },
    { downloaded: 1200, total: 1000, want: 100 },
    { downloaded: 0, total: 0, want: 100 },
  ])("$downloaded of $total → $want", ({ downloaded, total, want }) => {
    expect(downloadPercent(downloaded, total)).toBe(want);
  });
});
