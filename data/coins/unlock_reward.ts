// The server function "unlockReward" and what the generate rewards made, kept with the coin balance.
import { doc, getDoc } from "@/backend/sdk/firestore";
import { callable } from "../backend/functions";
import { db } from "../backend/db";
import { paths } from "../defaults";

/** What a "generate" reward made. */
export type GeneratedReward =
  | { type: "poem"; poem: string; prompt?: string }
  | { type: "avatar"; mimeType: string; svg: string; prompt?: string };

export interface UnlockRewardResult {
  success: boolean;
  rewardId: string;
  data: GeneratedReward | null;
}

/** Spends the caller's coins on `rewardId`; rejects with the server's message when refused. */
export async function unlockReward(rewardId: string, prompt: string): Promise<UnlockRewardResult> {
  return callable<{ rewardId: string; prompt: string }, UnlockRewardResult>("unlockReward")({ rewardId, prompt });
}

/** Keeps only well-formed entries of a stored `generatedRewards` map. */
export function parseGeneratedRewards(raw: unknown): Record<string, GeneratedReward> {
  const out: Record<string, GeneratedReward> = {};
  if (!raw || typeof raw !== "object") return out;
  for (const [id, v] of Object.entries(raw as Record<string, unknown>)) {
    if (!v || typeof v !== "object") continue;
    const e = v as Record<string, unknown>;
    const prompt = typeof e.prompt === "string" ? e.prompt : undefined;
    if (e.type === "poem" && typeof e.poem === "string") out[id] = { type: "poem", poem: e.poem, prompt };
    else if (e.type === "avatar" && typeof e.svg === "string") {
      out[id] = { type: "avatar", mimeType: "image/svg+xml", svg: e.svg, prompt };
    }
  }
  return out;
}

/** What the student's generate rewards made so far (empty when nothing or on a failed read). */
export async function loadGeneratedRewards(uid: string): Promise<Record<string, GeneratedReward>> {
  const snap = await getDoc(doc(db, paths.coinBalance(uid)));
  return snap.exists() ? parseGeneratedRewards(snap.data().generatedRewards) : {};
}

/** An avatar picture as an image address: an SVG inside an <img> never runs scripts. */
export function avatarImageSrc(svg: string): string {
  return "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg);
}
