// The Uvo Store's reward catalogue and the state of each reward card.

export type RewardAction = "instant" | "unlock" | "contact" | "generate";
export type RewardId = "celebrate" | "dailyQuoteWidget" | "discordInvite" | "aiPoem" | "aiAvatar" | "freeLesson";

export interface Reward {
  id: RewardId;
  title: string;
  description: string;
  cost: number;
  action: RewardAction;
}

/** The catalogue in display order. */
export const REWARDS: readonly Reward[] = [
  {
    id: "celebrate",
    title: "Instant Celebration",
    description: "Celebrate your progress with a satisfying confetti burst.",
    cost: 100,
    action: "instant",
  },
  {
    id: "dailyQuoteWidget",
    title: "Daily Quote Widget",
    description: "Get a daily dose of musical inspiration right on your dashboard with a special widget.",
    cost: 1_000,
    action: "unlock",
  },
  {
    id: "discordInvite",
    title: "Uvo Legends Discord Invite",
    description: "Join an exclusive channel for dedicated students. You will need to email us to receive your invite.",
    cost: 5_000,
    action: "contact",
  },
  {
    id: "aiPoem",
    title: "Your Personal AI Poem",
    description: "Let our AI analyze your profile and write a unique poem about your musical journey.",
    cost: 10_000,
    action: "generate",
  },
  {
    id: "aiAvatar",
    title: "AI Profile Avatar",
    description: "Describe your perfect profile picture and let our AI create it for you.",
    cost: 20_000,
    action: "generate",
  },
  {
    id: "freeLesson",
    title: "A 'Free' Lesson",
    description: "Redeem your hard-earned coins for a lesson with your teacher (subject to their approval!).",
    cost: 50_000,
    action: "contact",
  },
];

/** Only "instant" rewards can be bought again. */
export function isRepeatable(reward: Reward): boolean {
  return reward.action === "instant";
}

export interface RewardCardState {
  unlocked: boolean;
  affordable: boolean;
  /** The button (and a prompt box) can be used. */
  enabled: boolean;
  /** The button's text. */
  buttonLabel: " Unlocked" | "Activate" | "Unlock" | "Working...";
  /** A "generate" reward not yet unlocked asks for its prompt. */
  showsPrompt: boolean;
  /** A "contact" reward that is unlocked tells how to claim it. */
  showsClaim: boolean;
}

/** How a card looks for a balance, the unlocked map and whether this card is working. */
export function rewardCardState(
  reward: Reward,
  balance: number | null | undefined,
  unlockedRewards: Record<string, unknown> | null | undefined,
  working: boolean,
): RewardCardState {
  const unlocked = !isRepeatable(reward) && unlockedRewards?.[reward.id] === true;
  const affordable = (typeof balance === "number" ? balance : 0) >= reward.cost;
  const buttonLabel = unlocked ? " Unlocked" : working ? "Working..." : isRepeatable(reward) ? "Activate" : "Unlock";
  return {
    unlocked,
    affordable,
    enabled: !unlocked && affordable && !working,
    buttonLabel,
    showsPrompt: reward.action === "generate" && !unlocked,
    showsClaim: reward.action === "contact" && unlocked,
  };
}

/** The message of a failed unlock: the error's own, else "An unknown error occurred.". */
export function unlockErrorMessage(error: unknown): string {
  const message =
    error && typeof error === "object" && "message" in error ? (error as { message: unknown }).message : undefined;
  return typeof message === "string" && message.trim() ? message : "An unknown error occurred.";
}
