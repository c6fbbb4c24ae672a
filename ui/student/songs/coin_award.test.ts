import { describe, expect, it, vi } from "vitest";
import { awardSongCoins } from "./coin_award";

describe("awardSongCoins", () => {
  // award outcome, coin toasts on → toast shown, profile refreshed, result
  it.each([
    ["awarded, toasts on", true, true, true, true],
    ["awarded, toasts off", true, false, false, true],
    ["refused, toasts on", false, true, false, false],
    ["refused, toasts off", false, false, false, false],
  ] as const)("%s", async (_name, succeeds, coinToasts, toastShown, refreshed) => {
    const showToast = vi.fn();
    const refreshProfile = vi.fn(async () => {});
    const earn = vi.fn(async () => {
      if (!succeeds) throw Object.assign(new Error("daily cap"), { code: "functions/resource-exhausted" });
      return { success: true };
    });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const ok = await awardSongCoins("masterSong", "Yesterday", { earn, showToast, refreshProfile, coinToasts });
    expect(ok).toBe(succeeds);
    expect(earn).toHaveBeenCalledWith("masterSong", "Yesterday");
    expect(showToast).toHaveBeenCalledTimes(toastShown ? 1 : 0);
    if (toastShown)
      expect(showToast).toHaveBeenCalledWith({ title: "Uvo Coins Earned!", description: "+100 for mastering a song!" });
    expect(refreshProfile).toHaveBeenCalledTimes(refreshed ? 1 : 0);
    if (!succeeds) expect(log).toHaveBeenCalledWith("Failed to award coins for 'masterSong':", expect.any(Error));
    log.mockRestore();
  });
});
