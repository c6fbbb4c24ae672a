"use client";

// `/top-charts`: the studio leaderboard for a teacher; for a student, the card that fits (join a studio, or
// leaderboards coming soon).
import { Trophy } from "lucide-react";
import { groupCoins } from "@/data/coins/mastery_levels";
import type { LeaderboardEntry } from "@/data/leaderboard/leaderboard";
import { Badge } from "@/ui/components/badge";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { PageSpinner } from "@/ui/components/spinner";
import { useAuth } from "@/ui/identity";
import { EmptyState } from "../engagement";
import { CoinBreakdownChart } from "./coin_breakdown_chart";
import { ComingSoonCard, ErrorCard, JoinStudioCard } from "./top_charts_cards";
import { useTopCharts } from "./use_top_charts";

function Leaderboard({ teacherName, entries }: { teacherName: string | null; entries: LeaderboardEntry[] }) {
  return (
    <div className="space-y-6">
      <div>
        <h1 className="flex items-center gap-2 text-3xl font-bold">
          <Trophy className="h-8 w-8 text-yellow-500" aria-hidden /> Top Charts
        </h1>
        <p className="text-muted-foreground">{(teacherName ?? "Your Studio") + "'s Leaderboard"}</p>
      </div>
      {entries.length === 0 ? (
        <EmptyState
          ghost
          title="The leaderboard is warming up"
          body="No one's opted in to the charts yet. Be the first — climb the ranks as you master more songs."
        />
      ) : (
        <div className="grid gap-6 lg:grid-cols-2">
          <Card>
            <CardHeader>
              <CardTitle>Leaderboard</CardTitle>
              <CardDescription>Ranking of opted-in students in your studio by total Uvo Coins.</CardDescription>
            </CardHeader>
            <CardContent>
              <table className="w-full text-sm" data-testid="leaderboard-table">
                <thead>
                  <tr className="border-b text-left">
                    <th className="py-2">Rank</th>
                    <th className="py-2">Student</th>
                    <th className="py-2 text-right">Total Uvo Coins</th>
                  </tr>
                </thead>
                <tbody>
                  {entries.map((e, i) => (
                    <tr key={e.uid} className="border-b last:border-0">
                      <td className="py-2 font-semibold">{i + 1}</td>
                      <td className="py-2">{e.name}</td>
                      <td className="py-2 text-right">{groupCoins(e.totalCoins)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </CardContent>
          </Card>
          <div className="space-y-4">
            {entries.slice(0, 3).map((e, i) => (
              <Card key={e.uid}>
                <CardHeader>
                  <CardTitle className="flex items-center gap-2 text-lg">
                    <Badge>{i + 1}</Badge>
                    {e.name + "'s Coin Breakdown"}
                  </CardTitle>
                </CardHeader>
                <CardContent>
                  <CoinBreakdownChart slices={e.breakdown} />
                </CardContent>
              </Card>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}

export function TopChartsScreen() {
  const { user, userProfileData, loading } = useAuth();
  const role = typeof userProfileData?.role === "string" ? userProfileData.role : undefined;
  const { view, retry } = useTopCharts(user?.uid ?? null, role, loading);
  switch (view.kind) {
    case "loading":
      return <PageSpinner />;
    case "error":
      return <ErrorCard message={view.message} onRetry={retry} />;
    case "join":
      return <JoinStudioCard />;
    case "comingSoon":
      return <ComingSoonCard teacherName={view.teacherName} />;
    case "leaderboard":
      return <Leaderboard teacherName={view.teacherName} entries={view.entries} />;
  }
}
