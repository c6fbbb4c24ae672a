// The server function "unlockReward" and what the generate rewards made, kept with the coin balance.
import { doc, getDoc } from "@/backend/sdk/firestore";
import { callable } from "../backend/functions";
import { db } from "../backend/db";
import { paths } from "../defaults";
import { parseGeneratedRewards, type GeneratedReward } from "./generated_rewards";

export type { GeneratedReward } from "./generated_rewards";

export interface UnlockRewardResult {
  success: boolean;
  rewardId: string;
  data: GeneratedReward | null;
}

/** Spends the caller's coins on `rewardId`; rejects with the server's message when refused. */
export async function unlockReward(rewardId: string, prompt: string): Promise<UnlockRewardResult> {
  return callable<{ rewardId: string; prompt: string }, UnlockRewardResult>("unlockReward")({ rewardId, prompt });
}

/** What the student's generate rewards made so far (empty when nothing or on a failed read). */
export async function loadGeneratedRewards(uid: string): Promise<Record<string, GeneratedReward>> {
  const snap = await getDoc(doc(db, paths.coinBalance(uid)));
  return snap.exists() ? parseGeneratedRewards(snap.data().generatedRewards) : {};
}
