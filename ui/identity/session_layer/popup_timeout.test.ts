import { afterEach, describe, expect, it, vi } from "vitest";
import { POPUP_TIMEOUT_MS, PopupTimeoutError, withPopupTimeout } from "./popup_timeout";

afterEach(() => vi.useRealTimers());

describe("popup wait", () => {
  it("fails with PopupTimeoutError when 90,000 ms pass first", async () => {
    vi.useFakeTimers();
    let outcome: unknown = "pending";
    const onTimeout = vi.fn();
    const attempt = withPopupTimeout(new Promise<string>(() => undefined), POPUP_TIMEOUT_MS, onTimeout).catch(
      (e: unknown) => (outcome = e),
    );
    await vi.advanceTimersByTimeAsync(POPUP_TIMEOUT_MS - 1);
    expect(outcome).toBe("pending");
    expect(onTimeout).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await attempt;
    expect(onTimeout).toHaveBeenCalledTimes(1);
    expect(outcome).toBeInstanceOf(PopupTimeoutError);
    expect(outcome).toMatchObject({ name: "PopupTimeoutError", message: "Sign-in timed out. Please try again." });
    expect(POPUP_TIMEOUT_MS).toBe(90_000);
  });

  it.each([
    { name: "success", attempt: () => Promise.resolve("signed in"), want: { ok: "signed in" } },
    { name: "failure", attempt: () => Promise.reject(new Error("popup closed")), want: { error: "popup closed" } },
  ])("a popup that settles first ($name) passes through and cancels the timer", async ({ attempt, want }) => {
    vi.useFakeTimers();
    const onTimeout = vi.fn();
    const got = await withPopupTimeout(attempt(), POPUP_TIMEOUT_MS, onTimeout).then(
      (ok) => ({ ok }),
      (e: Error) => ({ error: e.message }),
    );
    expect(got).toEqual(want);
    expect(vi.getTimerCount()).toBe(0);
    await vi.advanceTimersByTimeAsync(POPUP_TIMEOUT_MS);
    expect(onTimeout).not.toHaveBeenCalled();
  });
});
