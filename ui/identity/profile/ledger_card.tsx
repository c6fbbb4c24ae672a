"use client";

// The "My Ledger" card of the Profile screen: the lesson-credit balance, the assigned package and the two ledgers.

import { format } from "date-fns";
import { Coins } from "lucide-react";
import { creditBalance } from "@/data/credits/credit_history";
import type { AssignedPackage, CoinEntry, CreditEntry } from "@/data/types";
import { Badge } from "@/ui/components/badge";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/ui/components/tabs";
import { LedgerList } from "@/ui/lessons/packages";

export function LedgerCard({
  lessonsRemaining,
  coins,
  assignedPackage,
  creditHistory,
  coinHistory,
}: {
  lessonsRemaining: unknown;
  coins: unknown;
  assignedPackage: AssignedPackage | null | undefined;
  creditHistory: CreditEntry[] | undefined;
  coinHistory: CoinEntry[] | undefined;
}) {
  const pkg = assignedPackage ?? null;
  return (
    <Card data-testid="ledger-card">
      <CardHeader>
        <div className="flex flex-wrap items-center justify-between gap-2">
          <CardTitle>My Ledger</CardTitle>
          <div className="flex gap-2">
            <Badge data-testid="ledger-lessons">Lessons Remaining: {creditBalance(lessonsRemaining)}</Badge>
            <Badge variant="secondary">
              <Coins aria-hidden className="mr-1 h-3 w-3" />
              {typeof coins === "number" ? coins : 0}
            </Badge>
          </div>
        </div>
        <CardDescription>View your lesson and coin transaction history.</CardDescription>
      </CardHeader>
      <CardContent className="space-y-4">
        {pkg ? (
          <div className="rounded-md border p-3 text-sm">
            <p className="font-semibold">Current Package: {pkg.packageName}</p>
            <p>
              {`${pkg.lessonsPerMonth} lessons (${pkg.lessonDuration} min each) per month. Assigned: ${pkg.assignedAt && typeof pkg.assignedAt.toDate === "function" ? format(pkg.assignedAt.toDate(), "PPP") : ""}`}
            </p>
          </div>
        ) : (
          <p className="text-sm text-muted-foreground">
            You do not have an active lesson package. Your teacher can assign one to you.
          </p>
        )}
        <Tabs defaultValue="credits">
          <TabsList>
            <TabsTrigger value="credits">Lesson Credit History</TabsTrigger>
            <TabsTrigger value="coins">Uvo Coin History</TabsTrigger>
          </TabsList>
          <TabsContent value="credits">
            <LedgerList entries={creditHistory} kind="credit" empty="No lesson credit history yet." />
          </TabsContent>
          <TabsContent value="coins">
            <LedgerList entries={coinHistory} kind="coin" empty="No Uvo Coin history yet." />
          </TabsContent>
        </Tabs>
      </CardContent>
    </Card>
  );
}
