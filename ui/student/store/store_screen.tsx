"use client";

// `/store`: Achievements & Rewards: the level and balance, the Uvo Store, the fair-use policy, the ways to
// earn and the share panel.
import { FlaskConical } from "lucide-react";
import { useCallback, useState } from "react";
import { readPreference } from "@/data/defaults";
import { useAuth } from "@/ui/identity";
import { ConfettiBurst } from "./confetti_burst";
import { EarnCard } from "./earn_card";
import { InfoAlert } from "./info_alert";
import { LevelCard } from "./level_card";
import { RewardCatalogue } from "./reward_catalogue";

export function StoreScreen() {
  const { user, userProfileData: profile, loading, refreshUserProfileData } = useAuth();
  // One key per burst still on screen, so a second activation plays its own burst.
  const [bursts, setBursts] = useState<number[]>([]);
  const celebrate = useCallback(() => setBursts((b) => [...b, Date.now() + Math.random()]), []);
  const balance = typeof profile?.uvoCoins === "number" ? profile.uvoCoins : undefined;
  const breakdown = profile?.uvoCoinBreakdown as Record<string, unknown> | undefined;
  const unlocked = profile?.unlockedRewards as Record<string, unknown> | undefined;

  return (
    <div className="space-y-6">
      <div>
        <h1 className="text-3xl font-bold">Achievements &amp; Rewards</h1>
        <p className="text-muted-foreground">Earn Uvo Coins and spend them on cool stuff!</p>
      </div>
      <InfoAlert
        icon={FlaskConical}
        title="Early Access Testing"
        className="border-blue-300 bg-blue-50 dark:bg-blue-950/30"
      >
        The Uvo Store is a new feature in active development. We apologize for any bugs that may arise. Your feedback is
        highly appreciated!
      </InfoAlert>
      <LevelCard breakdown={breakdown} balance={balance} loading={loading} />
      <RewardCatalogue
        uid={user?.uid ?? null}
        balance={balance}
        unlockedRewards={unlocked}
        pageToasts={readPreference(profile?.preferences, "showPageUpdateToasts")}
        refreshProfile={refreshUserProfileData}
        onCelebrate={celebrate}
      />
      <EarnCard />
      {bursts.map((key) => (
        <ConfettiBurst key={key} onDone={() => setBursts((b) => b.filter((k) => k !== key))} />
      ))}
    </div>
  );
}
