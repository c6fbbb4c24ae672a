// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const unlockReward = vi.fn();
const loadGeneratedRewards = vi.fn();
vi.mock("@/data/coins/unlock_reward", () => ({
  unlockReward: (...args: unknown[]) => unlockReward(...args),
  loadGeneratedRewards: (...args: unknown[]) => loadGeneratedRewards(...args),
}));

import { RewardCatalogue } from "./reward_catalogue";

afterEach(cleanup);
beforeEach(() => {
  unlockReward.mockReset();
  loadGeneratedRewards.mockReset();
});

function renderCatalogue(balance: number, unlockedRewards: Record<string, boolean> = {}) {
  const refreshProfile = vi.fn(async () => {});
  const onCelebrate = vi.fn();
  render(
    <RewardCatalogue
      uid="u1"
      balance={balance}
      unlockedRewards={unlockedRewards}
      pageToasts
      refreshProfile={refreshProfile}
      onCelebrate={onCelebrate}
    />,
  );
  return { refreshProfile, onCelebrate };
}

const card = (id: string) => within(screen.getByTestId(`reward-${id}`));

describe("the Uvo Store's generated rewards", () => {
  it("shows the poem once unlocked and opens it again from its card", async () => {
    loadGeneratedRewards.mockResolvedValue({});
    let finish: (v: unknown) => void = () => {};
    unlockReward.mockReturnValue(new Promise((r) => (finish = r)));
    renderCatalogue(10_000);
    fireEvent.change(card("aiPoem").getByLabelText("Your Prompt"), { target: { value: "my love of jazz" } });
    fireEvent.click(card("aiPoem").getByRole("button", { name: "Unlock" }));
    // Only the working card is busy.
    expect(card("aiPoem").getByRole("button", { name: /Working\.\.\./ })).toBeDisabled();
    expect(card("celebrate").getByRole("button", { name: "Activate" })).toBeEnabled();
    expect(unlockReward).toHaveBeenCalledWith("aiPoem", "my love of jazz");
    finish({ success: true, rewardId: "aiPoem", data: { type: "poem", poem: "Sam plays jazz at night" } });

    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByTestId("generated-poem").textContent).toBe("Sam plays jazz at night");
    fireEvent.click(within(dialog).getAllByRole("button", { name: "Close" })[0]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.click(card("aiPoem").getByRole("button", { name: "Read your poem" }));
    expect((await screen.findByTestId("generated-poem")).textContent).toBe("Sam plays jazz at night");
  });

  it("shows a kept avatar as a picture, never as markup", async () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg"><title>cat &amp; keytar</title></svg>';
    loadGeneratedRewards.mockResolvedValue({
      aiAvatar: { type: "avatar", mimeType: "image/svg+xml", svg, prompt: "cat & keytar" },
    });
    renderCatalogue(0, { aiAvatar: true });
    fireEvent.click(await card("aiAvatar").findByRole("button", { name: "View your avatar" }));
    const img = await screen.findByTestId("generated-avatar");
    expect(img.getAttribute("src")).toBe("data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg));
    expect(screen.getByText("Your prompt: cat & keytar")).toBeTruthy();
    expect(document.querySelector("svg title")).toBeNull();
  });

  it("keeps the card unlocked without its result when nothing was kept", async () => {
    loadGeneratedRewards.mockResolvedValue({});
    renderCatalogue(0, { aiPoem: true, discordInvite: true });
    await waitFor(() => expect(loadGeneratedRewards).toHaveBeenCalledWith("u1"));
    expect(card("aiPoem").getByRole("button", { name: /Unlocked/ })).toBeDisabled();
    expect(card("aiPoem").queryByRole("button", { name: "Read your poem" })).toBeNull();
    expect(card("discordInvite").getByText("Reward Claim!")).toBeTruthy();
  });
});
