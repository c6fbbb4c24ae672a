import { describe, expect, it } from "vitest";
import { REWARDS, rewardCardState, unlockErrorMessage, type RewardId } from "./rewards";

const reward = (id: RewardId) => REWARDS.find((r) => r.id === id)!;

describe("reward card state", () => {
  it.each([
    // id, balance, unlocked map, working → unlocked, affordable, enabled, label, prompt, claim
    ["celebrate", 0, {}, false, false, false, false, "Activate", false, false],
    ["celebrate", 99, {}, false, false, false, false, "Activate", false, false],
    ["celebrate", 100, {}, false, false, true, true, "Activate", false, false],
    ["celebrate", 100, { celebrate: true }, false, false, true, true, "Activate", false, false],
    ["celebrate", 100, {}, true, false, true, false, "Working...", false, false],
    ["dailyQuoteWidget", 999, {}, false, false, false, false, "Unlock", false, false],
    ["dailyQuoteWidget", 1_000, {}, false, false, true, true, "Unlock", false, false],
    ["dailyQuoteWidget", 1_000, { dailyQuoteWidget: true }, false, true, true, false, " Unlocked", false, false],
    ["dailyQuoteWidget", 0, { dailyQuoteWidget: true }, false, true, false, false, " Unlocked", false, false],
    ["dailyQuoteWidget", 5_000, { dailyQuoteWidget: "yes" }, false, false, true, true, "Unlock", false, false],
    ["discordInvite", 5_000, {}, false, false, true, true, "Unlock", false, false],
    ["discordInvite", 0, { discordInvite: true }, false, true, false, false, " Unlocked", false, true],
    ["freeLesson", 49_999, { discordInvite: true }, false, false, false, false, "Unlock", false, false],
    ["aiPoem", 10_000, {}, false, false, true, true, "Unlock", true, false],
    ["aiPoem", 10_000, {}, true, false, true, false, "Working...", true, false],
    ["aiPoem", 10_000, { aiPoem: true }, false, true, true, false, " Unlocked", false, false],
    ["aiAvatar", 19_999, {}, false, false, false, false, "Unlock", true, false],
    ["aiAvatar", undefined, undefined, false, false, false, false, "Unlock", true, false],
  ] as const)(
    "%s with %s coins, %j, working %s",
    (id, balance, unlocked, working, isUnlocked, affordable, enabled, label, prompt, claim) => {
      const s = rewardCardState(reward(id), balance, unlocked as Record<string, unknown> | undefined, working);
      expect(s).toEqual({
        unlocked: isUnlocked,
        affordable,
        enabled,
        buttonLabel: label,
        showsPrompt: prompt,
        showsClaim: claim,
      });
    },
  );

  it("lists the six rewards in display order with their costs", () => {
    expect(REWARDS.map((r) => [r.id, r.cost])).toEqual([
      ["celebrate", 100],
      ["dailyQuoteWidget", 1000],
      ["discordInvite", 5000],
      ["aiPoem", 10000],
      ["aiAvatar", 20000],
      ["freeLesson", 50000],
    ]);
  });

  it.each([
    [new Error("Not enough Uvo Coins."), "Not enough Uvo Coins."],
    [{ message: "" }, "An unknown error occurred."],
    [new Error(), "An unknown error occurred."],
    ["boom", "An unknown error occurred."],
    [undefined, "An unknown error occurred."],
  ])("turns %o into the toast text %s", (error, text) => {
    expect(unlockErrorMessage(error)).toBe(text);
  });
});
