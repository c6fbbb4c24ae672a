import { Hourglass } from "lucide-react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";

const FEATURES: [string, string][] = [
  ["AI Lyric Finder", "Instantly search and display song lyrics using AI."],
  ["Advanced Lesson Booking", "Full-featured calendar and booking system for students and teachers."],
  ["Rewards Store", "Spend your Uvo Coins on fun digital items and perks."],
  ["Detailed Progress Analytics", "In-depth tracking of practice habits and skill development."],
  ["Expanded Profile & App Customization", "More options to personalize your profile and app appearance."],
];

export function ComingSoonScreen() {
  return (
    <div className="mx-auto flex max-w-3xl flex-col items-center gap-6 py-8 text-center">
      <Hourglass className="h-16 w-16 text-primary" aria-hidden />
      <h1 className="font-headline text-3xl font-bold">Features Coming Soon!</h1>
      <p className="text-muted-foreground">
        We&apos;re hard at work refining these exciting features. They&apos;ll be back better than ever!
      </p>
      <Card className="w-full text-left">
        <CardHeader>
          <CardTitle>What to Expect</CardTitle>
          <CardDescription>
            The following features are temporarily unavailable as we focus on core functionality for launch. They will
            be re-introduced in future updates.
          </CardDescription>
        </CardHeader>
        <CardContent>
          <ul className="space-y-3">
            {FEATURES.map(([name, line]) => (
              <li key={name}>
                <p className="font-semibold">{name}</p>
                <p className="text-sm text-muted-foreground">{line}</p>
              </li>
            ))}
          </ul>
        </CardContent>
      </Card>
    </div>
  );
}
