"use client";

// "How to Earn Uvo Coins": the ways to earn and the share panel.
import { BookOpen, Copy, Library, Mail, MessageCircle, Music, Share2, Sparkles, Trophy } from "lucide-react";
import type { LucideIcon } from "lucide-react";
import { settings } from "@/data/config";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { toast } from "@/ui/frame";
import { emailShareUrl, whatsAppShareUrl } from "./share_links";

const WAYS_TO_EARN: { icon: LucideIcon; title: string; description: string; coins: number }[] = [
  {
    icon: Trophy,
    title: "Master a Song",
    description: "Move a song's status to 'Mastered' for the first time.",
    coins: 100,
  },
  {
    icon: Library,
    title: "Share a Resource",
    description: "Contribute a link or file to the shared resources.",
    coins: 50,
  },
  {
    icon: Music,
    title: "Start Learning a Song",
    description: "Add a new song or move one from 'To Learn'.",
    coins: 25,
  },
  { icon: BookOpen, title: "Create a Note", description: "Write a new lesson, homework, or general note.", coins: 10 },
  { icon: Sparkles, title: "Use the AI Lyric Tool", description: "Search for lyrics to a song.", coins: 2 },
  {
    icon: Share2,
    title: "Share Uvo Studio",
    description: "Share the platform with friends or on social media.",
    coins: 25,
  },
];

async function copyLink(address: string) {
  try {
    await navigator.clipboard.writeText(address);
    toast({ title: "Link Copied!", description: "You can now share it anywhere." });
  } catch (error) {
    console.error("Error copying link:", error);
    toast({ title: "Error", description: "Could not copy the link.", variant: "destructive" });
  }
}

export function EarnCard() {
  const address = settings.websiteUrl;
  return (
    <Card>
      <CardHeader>
        <CardTitle>How to Earn Uvo Coins</CardTitle>
        <CardDescription>Complete these actions to earn coins and unlock rewards.</CardDescription>
      </CardHeader>
      <CardContent>
        <ul className="divide-y">
          {WAYS_TO_EARN.map(({ icon: Icon, title, description, coins }) => (
            <li key={title} className="flex items-center gap-3 py-3">
              <Icon className="h-5 w-5 shrink-0 text-primary" aria-hidden />
              <div className="flex-1">
                <p className="font-medium">{title}</p>
                <p className="text-sm text-muted-foreground">{description}</p>
              </div>
              <div className="text-right">
                <p className="font-bold text-green-600">{"+" + coins}</p>
                <p className="text-xs text-muted-foreground">coins</p>
              </div>
            </li>
          ))}
        </ul>
      </CardContent>
      <CardFooter className="flex flex-col items-start gap-3 border-t pt-6">
        <p className="flex items-center gap-2 font-semibold">
          <Share2 className="h-4 w-4" aria-hidden /> Share &amp; Earn
        </p>
        <p className="text-sm text-muted-foreground">
          Share Uvo Studio and earn coins. (Coin award for sharing is coming soon!)
        </p>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" onClick={() => void copyLink(address)}>
            <Copy aria-hidden />
            Copy Link
          </Button>
          <Button
            variant="outline"
            onClick={() => window.open(whatsAppShareUrl(address), "_blank", "noopener,noreferrer")}
          >
            <MessageCircle aria-hidden />
            Share on WhatsApp
          </Button>
          <Button
            variant="outline"
            onClick={() => window.open(emailShareUrl(address), "_blank", "noopener,noreferrer")}
          >
            <Mail aria-hidden />
            Share via Email
          </Button>
        </div>
      </CardFooter>
    </Card>
  );
}
