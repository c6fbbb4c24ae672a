"use client";

// One reward of the Uvo Store: what it is, its cost, its state and its button.
import {
  Check,
  Coins,
  Gift,
  Image as ImageIcon,
  Mail,
  MessageCircle,
  PartyPopper,
  Quote,
  ScrollText,
} from "lucide-react";
import type { LucideIcon } from "lucide-react";
import { groupCoins } from "@/data/coins/mastery_levels";
import type { Reward, RewardCardState, RewardId } from "@/data/coins/rewards";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { cn } from "@/ui/components/cn";
import { Label } from "@/ui/components/label";
import { Spinner } from "@/ui/components/spinner";
import { Textarea } from "@/ui/components/textarea";
import { InfoAlert } from "./info_alert";

const ICONS: Record<RewardId, LucideIcon> = {
  celebrate: PartyPopper,
  dailyQuoteWidget: Quote,
  discordInvite: MessageCircle,
  aiPoem: ScrollText,
  aiAvatar: ImageIcon,
  freeLesson: Gift,
};

export interface RewardCardProps {
  reward: Reward;
  state: RewardCardState;
  working: boolean;
  prompt: string;
  onPromptChange: (text: string) => void;
  onUnlock: () => void;
  supportEmail: string;
  /** Given when what this generate reward made is kept: opens it again. */
  onViewResult?: () => void;
}

export function RewardCard({
  reward,
  state,
  working,
  prompt,
  onPromptChange,
  onUnlock,
  supportEmail,
  onViewResult,
}: RewardCardProps) {
  const Icon = ICONS[reward.id];
  const promptId = `reward-prompt-${reward.id}`;
  return (
    <Card
      data-testid={`reward-${reward.id}`}
      className={cn("flex flex-col", state.unlocked && "border-green-500 bg-green-50 dark:bg-green-950/30")}
    >
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-lg">
          <Icon className="h-5 w-5 text-primary" aria-hidden />
          {reward.title}
        </CardTitle>
        <CardDescription>{reward.description}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-1 flex-col gap-2">
        {state.showsPrompt && (
          <>
            <Label htmlFor={promptId}>Your Prompt</Label>
            <Textarea
              id={promptId}
              value={prompt}
              maxLength={1000}
              placeholder="e.g., a cat playing a keytar..."
              disabled={!state.affordable || working}
              onChange={(e) => onPromptChange(e.target.value)}
            />
          </>
        )}
        {state.showsClaim && (
          <InfoAlert icon={Mail} title="Reward Claim!">
            {"Please email " + supportEmail + " with your username to claim this reward."}
          </InfoAlert>
        )}
        {onViewResult && (
          <Button variant="outline" size="sm" onClick={onViewResult}>
            {reward.id === "aiPoem" ? "Read your poem" : "View your avatar"}
          </Button>
        )}
      </CardContent>
      <CardFooter className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-1 font-semibold">
          <Coins className="h-4 w-4 text-yellow-500" aria-hidden />
          {groupCoins(reward.cost)}
        </span>
        <Button onClick={onUnlock} disabled={!state.enabled}>
          {state.unlocked ? <Check aria-hidden /> : working ? <Spinner className="h-4 w-4" label="Working" /> : null}
          {state.buttonLabel}
        </Button>
      </CardFooter>
    </Card>
  );
}
