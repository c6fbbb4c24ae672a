// Unlocking one reward: the server call, the toasts (only where page-update toasts are on), the profile
// refresh and the confetti for the celebration.
import type { GeneratedReward, UnlockRewardResult } from "@/data/coins/unlock_reward";
import { unlockErrorMessage, type Reward } from "@/data/coins/rewards";

export interface UnlockToast {
  title: string;
  description: string;
  variant?: "destructive";
}

export interface UnlockDeps {
  signedIn: boolean;
  /** `preferences.showPageUpdateToasts` is not false. */
  pageToasts: boolean;
  unlock: (rewardId: string, prompt: string) => Promise<UnlockRewardResult>;
  refreshProfile: () => Promise<void>;
  toast: (t: UnlockToast) => void;
  celebrate: () => void;
}

export type UnlockOutcome = { ok: true; generated: GeneratedReward | null } | { ok: false };

/** Runs the unlock of `reward`; never throws. */
export async function runUnlock(reward: Reward, prompt: string, deps: UnlockDeps): Promise<UnlockOutcome> {
  const show = (t: UnlockToast) => {
    if (deps.pageToasts) deps.toast(t);
  };
  if (!deps.signedIn) {
    show({ title: "Error unlocking reward", description: "You must be logged in.", variant: "destructive" });
    return { ok: false };
  }
  let result: UnlockRewardResult;
  try {
    result = await deps.unlock(reward.id, reward.action === "generate" ? prompt : "");
  } catch (error) {
    console.error(`Error unlocking reward '${reward.id}':`, error);
    show({ title: "Error unlocking " + reward.title, description: unlockErrorMessage(error), variant: "destructive" });
    return { ok: false };
  }
  show({ title: "Reward Unlocked!", description: "You've successfully unlocked: " + reward.title });
  try {
    await deps.refreshProfile();
  } catch (error) {
    console.error("Error refreshing profile:", error);
  }
  if (reward.id === "celebrate") deps.celebrate();
  return { ok: true, generated: result?.data ?? null };
}
