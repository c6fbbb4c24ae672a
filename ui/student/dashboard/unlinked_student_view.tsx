"use client";

// The reduced hub of a student without a teacher: linking by Teacher ID first, then rewards, songs and progress.

import { useEffect, useState } from "react";
import { UNLINKED_MASTERY_LEVELS } from "@/data/coins/mastery_levels";
import { listenSongs } from "@/data/dashboard/dashboard_queries";
import type { SongItem } from "@/data/songs/song_doc";
import type { DashboardWidgetPreferences } from "@/data/types";
import { Button } from "@/ui/components/button";
import { WelcomeCard } from "@/ui/student/engagement";
import { CustomizeDialog } from "./customize_dialog";
import { LinkTeacherCard, ProgressCard, RewardsCard, SongsCard } from "./student_cards";
import type { StudentSelf } from "./student_self";
import { useWidgetLayout } from "./use_widget_layout";
import { WidgetGrid } from "./widget_grid";
import { UNLINKED_STUDENT_WIDGETS } from "./widgets";

export function UnlinkedStudentView({
  self,
  onLink,
}: {
  self: StudentSelf;
  onLink: (teacherId: string) => Promise<void>;
}) {
  const { uid } = self;
  const [recentSongs, setRecentSongs] = useState<SongItem[] | null>(null);
  const [allSongs, setAllSongs] = useState<SongItem[] | null>(null);
  const [customizing, setCustomizing] = useState(false);
  const { widgets, toggle } = useWidgetLayout(
    uid,
    "dashboardWidgetPreferences",
    UNLINKED_STUDENT_WIDGETS,
    self.preferences?.dashboardWidgetPreferences as Partial<DashboardWidgetPreferences> | undefined,
  );

  useEffect(() => {
    const stops = [
      listenSongs(uid, 3, setRecentSongs, (e) => console.error("Error fetching songs:", e)),
      listenSongs(uid, null, setAllSongs, (e) => console.error("Error fetching song progress:", e)),
    ];
    return () => stops.forEach((stop) => stop());
  }, [uid]);

  const firstWord = (self.displayName ?? "").trim().split(/\s+/)[0] || "musician";
  const render = (id: string) => {
    switch (id) {
      case "link-teacher":
        return <LinkTeacherCard onLink={onLink} />;
      case "rewards":
        return (
          <RewardsCard
            id="widget-rewards"
            levels={UNLINKED_MASTERY_LEVELS}
            loading={self.profileMissing}
            breakdown={self.coinBreakdown}
            balance={self.coins}
            description="Earn coins and level up. Rewards coming soon!"
            showStore={false}
          />
        );
      case "songs":
        return (
          <SongsCard
            id="widget-songs"
            songs={recentSongs}
            description="Songs you are tracking locally. Link to a teacher to share progress."
            empty="No songs tracked yet."
            viewAll={false}
          />
        );
      case "progress":
        return (
          <ProgressCard
            id="widget-progress"
            songs={allSongs}
            description="Summary of your song status."
            comingSoon={false}
          />
        );
      default:
        return null;
    }
  };

  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="font-headline text-3xl font-bold">Welcome, {self.displayName || "Student"}!</h1>
          <p className="text-muted-foreground">Connect to a teacher to unlock more features!</p>
        </div>
        <Button variant="outline" onClick={() => setCustomizing(true)}>
          Customize
        </Button>
      </div>
      <WelcomeCard
        id="uvo-unlinked-home"
        title={`Welcome to Uvo Studio, ${firstWord}!`}
        body="Start tracking the songs you're learning right away — then connect with your teacher below to unlock lessons, shared progress and rewards."
        nextStep={{ label: "Add your first song", href: "/songs" }}
      />
      <WidgetGrid widgets={widgets} render={render} columns="student" />
      <CustomizeDialog
        open={customizing}
        onOpenChange={setCustomizing}
        description="Select which widgets you want to display."
        widgets={widgets}
        onToggle={toggle}
      />
    </div>
  );
}
