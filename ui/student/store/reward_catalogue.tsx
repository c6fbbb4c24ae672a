"use client";

// "The Uvo Store": the reward cards, their unlocking and what the generate rewards made.
import { useCallback, useEffect, useState } from "react";
import { REWARDS, rewardCardState, type Reward, type RewardId } from "@/data/coins/rewards";
import { loadGeneratedRewards, unlockReward, type GeneratedReward } from "@/data/coins/unlock_reward";
import { settings } from "@/data/config";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { toast } from "@/ui/frame";
import { FairUseLink } from "./fair_use_dialog";
import { GeneratedRewardDialog } from "./generated_reward_view";
import { RewardCard } from "./reward_card";
import { runUnlock } from "./unlock_flow";

export interface RewardCatalogueProps {
  uid: string | null;
  balance: number | undefined;
  unlockedRewards: Record<string, unknown> | undefined;
  pageToasts: boolean;
  refreshProfile: () => Promise<void>;
  onCelebrate: () => void;
}

export function RewardCatalogue({
  uid,
  balance,
  unlockedRewards,
  pageToasts,
  refreshProfile,
  onCelebrate,
}: RewardCatalogueProps) {
  const [working, setWorking] = useState<Partial<Record<RewardId, boolean>>>({});
  const [prompts, setPrompts] = useState<Partial<Record<RewardId, string>>>({});
  const [kept, setKept] = useState<Record<string, GeneratedReward>>({});
  const [lastResult, setLastResult] = useState<{ id: RewardId; made: GeneratedReward } | null>(null);
  const [viewing, setViewing] = useState<RewardId | null>(null);

  useEffect(() => {
    if (!uid) return;
    let current = true;
    loadGeneratedRewards(uid)
      .then((made) => current && setKept(made))
      .catch((error) => console.error("Error loading generated rewards:", error));
    return () => {
      current = false;
    };
  }, [uid]);

  const unlock = useCallback(
    async (reward: Reward) => {
      setWorking((w) => ({ ...w, [reward.id]: true }));
      setLastResult(null);
      const outcome = await runUnlock(reward, prompts[reward.id] ?? "", {
        signedIn: !!uid,
        pageToasts,
        unlock: unlockReward,
        refreshProfile,
        toast,
        celebrate: onCelebrate,
      });
      if (outcome.ok && outcome.generated) {
        const made = outcome.generated;
        setKept((k) => ({ ...k, [reward.id]: made }));
        setLastResult({ id: reward.id, made });
        setViewing(reward.id);
        setPrompts((p) => ({ ...p, [reward.id]: "" }));
      }
      setWorking((w) => ({ ...w, [reward.id]: false }));
    },
    [uid, prompts, pageToasts, refreshProfile, onCelebrate],
  );

  const viewed = viewing ? ((lastResult?.id === viewing ? lastResult.made : kept[viewing]) ?? null) : null;
  const viewedTitle = REWARDS.find((r) => r.id === viewing)?.title ?? "";

  return (
    <Card>
      <CardHeader>
        <CardTitle>The Uvo Store</CardTitle>
        <CardDescription>Spend your coins on unique items and features.</CardDescription>
      </CardHeader>
      <CardContent className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
        {REWARDS.map((reward) => {
          const busy = working[reward.id] === true;
          const state = rewardCardState(reward, balance, unlockedRewards, busy);
          return (
            <RewardCard
              key={reward.id}
              reward={reward}
              state={state}
              working={busy}
              prompt={prompts[reward.id] ?? ""}
              onPromptChange={(text) => setPrompts((p) => ({ ...p, [reward.id]: text }))}
              onUnlock={() => void unlock(reward)}
              supportEmail={settings.supportEmail}
              onViewResult={kept[reward.id] ? () => setViewing(reward.id) : undefined}
            />
          );
        })}
      </CardContent>
      <CardFooter>
        <FairUseLink />
      </CardFooter>
      <GeneratedRewardDialog
        title={viewedTitle}
        made={viewed}
        open={viewing !== null}
        onOpenChange={(open) => !open && setViewing(null)}
      />
    </Card>
  );
}
