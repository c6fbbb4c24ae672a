"use client";

// The cards Top Charts shows besides the leaderboard: join a studio, coming soon, and the error card.
import Link from "next/link";
import { Trophy } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";

function TrophyCard({ title, children, actions }: { title: string; children: ReactNode; actions: ReactNode }) {
  return (
    <Card className="mx-auto max-w-2xl text-center">
      <CardHeader className="items-center">
        <Trophy className="mx-auto h-12 w-12 text-yellow-500" aria-hidden />
        <CardTitle className="text-2xl">{title}</CardTitle>
      </CardHeader>
      <CardContent className="space-y-3 text-muted-foreground">{children}</CardContent>
      <CardFooter className="flex flex-wrap justify-center gap-2">{actions}</CardFooter>
    </Card>
  );
}

const toDashboard = (
  <Button variant="outline" asChild>
    <Link href="/dashboard">Go to Dashboard</Link>
  </Button>
);

export function JoinStudioCard() {
  return (
    <TrophyCard
      title="Join a Studio to See the Leaderboard!"
      actions={
        <Button asChild>
          <Link href="/dashboard">Go to Dashboard</Link>
        </Button>
      }
    >
      <p>
        The Top Charts feature is available once you connect with a teacher. This allows you to see how you rank among
        your fellow students.
      </p>
      <p>Go to your dashboard to link your account using your teacher&apos;s ID.</p>
    </TrophyCard>
  );
}

export function ComingSoonCard({ teacherName }: { teacherName: string | null }) {
  const studio = teacherName ? teacherName + "'s" : "your teacher's";
  return (
    <TrophyCard
      title="Studio Leaderboards Are Coming Soon"
      actions={
        <>
          <Button asChild>
            <Link href="/settings">Opt in from Settings</Link>
          </Button>
          {toDashboard}
        </>
      }
    >
      <p>
        {"You're all set up in " +
          studio +
          " studio. Full Top Charts rankings for students are on the way — in the meantime, keep mastering songs to climb higher when they arrive."}
      </p>
      <p>Want to appear on the charts? Opt in from your settings so you&apos;re ready to rank.</p>
    </TrophyCard>
  );
}

export function ErrorCard({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <TrophyCard
      title="An Error Occurred"
      actions={
        <>
          <Button onClick={onRetry}>Retry</Button>
          {toDashboard}
        </>
      }
    >
      <p>{message}</p>
    </TrophyCard>
  );
}
