import { afterEach, describe, expect, it, vi } from "vitest";
import { REWARDS, type RewardId } from "@/data/coins/rewards";
import { runUnlock, type UnlockDeps, type UnlockToast } from "./unlock_flow";
import { emailShareUrl, whatsAppShareUrl } from "./share_links";

const reward = (id: RewardId) => REWARDS.find((r) => r.id === id)!;

function deps(over: Partial<UnlockDeps> = {}) {
  const toasts: UnlockToast[] = [];
  const calls: [string, string][] = [];
  const events: string[] = [];
  const d: UnlockDeps = {
    signedIn: true,
    pageToasts: true,
    unlock: async (id, prompt) => {
      calls.push([id, prompt]);
      return { success: true, rewardId: id, data: null };
    },
    refreshProfile: async () => void events.push("refresh"),
    toast: (t) => void toasts.push(t),
    celebrate: () => void events.push("confetti"),
    ...over,
  };
  return { d, toasts, calls, events };
}

afterEach(() => vi.restoreAllMocks());

describe("unlocking a reward", () => {
  it.each([
    // reward, signed in, page toasts, server refuses with → toasts shown, confetti
    ["celebrate", true, true, null, ["Reward Unlocked!|You've successfully unlocked: Instant Celebration"], true],
    ["celebrate", true, false, null, [], true],
    [
      "dailyQuoteWidget",
      true,
      true,
      null,
      ["Reward Unlocked!|You've successfully unlocked: Daily Quote Widget"],
      false,
    ],
    [
      "celebrate",
      true,
      true,
      "Not enough Uvo Coins.",
      ["Error unlocking Instant Celebration|Not enough Uvo Coins.|destructive"],
      false,
    ],
    ["celebrate", true, false, "Not enough Uvo Coins.", [], false],
    ["aiPoem", true, true, "", ["Error unlocking Your Personal AI Poem|An unknown error occurred.|destructive"], false],
    ["celebrate", false, true, null, ["Error unlocking reward|You must be logged in.|destructive"], false],
    ["celebrate", false, false, null, [], false],
  ] as const)("%s, signed in %s, toasts %s, refusal %j", async (id, signedIn, pageToasts, refusal, shown, confetti) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { d, toasts, calls, events } = deps({
      signedIn,
      pageToasts,
      ...(refusal !== null ? { unlock: async () => Promise.reject(new Error(refusal)) } : {}),
    });
    const outcome = await runUnlock(reward(id), "ignored", d);
    expect(toasts.map((t) => [t.title, t.description, t.variant].filter(Boolean).join("|"))).toEqual(shown);
    expect(events.includes("confetti")).toBe(confetti);
    expect(outcome.ok).toBe(signedIn && refusal === null);
    expect(events.includes("refresh")).toBe(outcome.ok);
    if (!signedIn) expect(calls).toEqual([]);
    if (refusal !== null)
      expect(console.error).toHaveBeenCalledWith(`Error unlocking reward '${id}':`, expect.any(Error));
  });

  it("sends the prompt only for a generate reward and hands back what it made", async () => {
    const made = { type: "poem" as const, poem: "Roses are red" };
    const { d, calls } = deps({
      unlock: async (id, prompt) => {
        calls.push([id, prompt]);
        return { success: true, rewardId: id, data: id === "aiPoem" ? made : null };
      },
    });
    expect(await runUnlock(reward("aiPoem"), "jazz", d)).toEqual({ ok: true, generated: made });
    expect(await runUnlock(reward("discordInvite"), "jazz", d)).toEqual({ ok: true, generated: null });
    expect(calls).toEqual([
      ["aiPoem", "jazz"],
      ["discordInvite", ""],
    ]);
  });

  it("plays the confetti and charges on every activation of the celebration", async () => {
    const { d, calls, events } = deps();
    await runUnlock(reward("celebrate"), "", d);
    await runUnlock(reward("celebrate"), "", d);
    expect(calls).toHaveLength(2);
    expect(events.filter((e) => e === "confetti")).toHaveLength(2);
  });
});

describe("share links", () => {
  it("builds the WhatsApp and e-mail addresses with the message and the web address", () => {
    expect(whatsAppShareUrl("https://uvostudio.com")).toBe(
      "https://api.whatsapp.com/send?text=Check%20out%20Uvo%20Studio%2C%20an%20awesome%20platform%20for%20music%20students%20and%20teachers!%20https%3A%2F%2Fuvostudio.com",
    );
    const mail = new URL(emailShareUrl("https://uvostudio.com"));
    expect(mail.protocol).toBe("mailto:");
    expect(mail.pathname).toBe("");
    expect(decodeURIComponent(mail.searchParams.get("subject")!)).toBe("Check out Uvo Studio");
    expect(mail.searchParams.get("body")).toBe(
      "Check out Uvo Studio, an awesome platform for music students and teachers!\n\nhttps://uvostudio.com",
    );
  });
});
