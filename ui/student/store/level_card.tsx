"use client";

// The level card: mastery level from the coins ever earned, the way to the next level, and the balance.
import { Info, Trophy } from "lucide-react";
import { useState } from "react";
import { coinsEverEarned, groupCoins, MASTERY_LEVELS, masteryProgress } from "@/data/coins/mastery_levels";
import { Button } from "@/ui/components/button";
import { Card, CardContent } from "@/ui/components/card";
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";
import { Spinner } from "@/ui/components/spinner";

export function LevelCard({
  breakdown,
  balance,
  loading,
}: {
  breakdown: Record<string, unknown> | undefined;
  balance: number | undefined;
  loading: boolean;
}) {
  const [levelsOpen, setLevelsOpen] = useState(false);
  const progress = masteryProgress(coinsEverEarned(breakdown));
  const progressText = progress.next
    ? `${groupCoins(progress.total)} / ${groupCoins(progress.next.minimum)} to next level`
    : `Total coins: ${groupCoins(progress.total)}`;
  return (
    <Card>
      <CardContent className="grid gap-6 p-6 md:grid-cols-2">
        <div className="flex flex-col gap-3">
          <div className="flex items-center gap-3">
            <Trophy className="h-10 w-10 text-yellow-500" aria-hidden />
            <div>
              <p className="text-sm text-muted-foreground">Mastery Level</p>
              <p className="text-2xl font-bold" data-testid="mastery-level">
                {progress.level.name}
              </p>
            </div>
            <Button variant="ghost" size="icon" aria-label="Mastery Levels" onClick={() => setLevelsOpen(true)}>
              <Info aria-hidden />
            </Button>
          </div>
          <div
            role="progressbar"
            aria-label="Progress to the next level"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(progress.percent)}
            className="h-3 w-full overflow-hidden rounded-full bg-muted"
          >
            <div className="h-full bg-primary transition-all" style={{ width: `${progress.percent}%` }} />
          </div>
          <p className="text-sm text-muted-foreground">{progressText}</p>
        </div>
        <div className="flex flex-col justify-center md:items-end">
          <p className="text-sm text-muted-foreground">Your Balance</p>
          {loading ? (
            <Spinner className="h-6 w-6" />
          ) : (
            <p className="text-3xl font-bold" data-testid="coin-balance">
              {groupCoins(balance)}
            </p>
          )}
        </div>
      </CardContent>
      <Dialog open={levelsOpen} onOpenChange={setLevelsOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Mastery Levels</DialogTitle>
            <DialogDescription>
              Earn Uvo Coins to increase your mastery level. Here are all the levels you can achieve!
            </DialogDescription>
          </DialogHeader>
          <div className="max-h-[60vh] overflow-y-auto">
            <table className="w-full text-sm">
              <thead>
                <tr className="border-b text-left">
                  <th className="py-2">Level</th>
                  <th className="py-2 text-right">Coins Required</th>
                </tr>
              </thead>
              <tbody>
                {MASTERY_LEVELS.map((level, i) => (
                  <tr key={level.name} className="border-b last:border-0">
                    <td className="py-2">{`${i + 1}. ${level.name}`}</td>
                    <td className="py-2 text-right">{groupCoins(level.minimum)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="outline">Close</Button>
            </DialogClose>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </Card>
  );
}
