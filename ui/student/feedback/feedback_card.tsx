"use client";

import { MessageSquare } from "lucide-react";
import Link from "next/link";
import { cardPosterName } from "@/data/feedback/display";
import type { WithId } from "@/data/feedback/feedback_store";
import type { FeedbackItem } from "@/data/types";
import { Card, CardContent, CardFooter, CardHeader } from "@/ui/components/card";
import { relativeTime } from "./relative_time";
import { StatusBadge } from "./status_badge";
import { VoteButton } from "./vote_button";

export function FeedbackCard({
  item,
  uid,
  isAdmin,
}: {
  item: WithId<FeedbackItem>;
  uid: string | null;
  isAdmin: boolean;
}) {
  const href = `/feedback/item?id=${encodeURIComponent(item.id)}`;
  return (
    <Card className="flex flex-col" data-testid="feedback-card">
      <CardHeader className="gap-2">
        <div className="flex items-start justify-between gap-2">
          <Link href={href} className="text-lg font-semibold hover:underline">
            {item.title}
          </Link>
          <StatusBadge status={item.status} />
        </div>
        <p className="text-sm text-muted-foreground">Category: {item.category}</p>
      </CardHeader>
      <CardContent className="flex-1 space-y-2">
        <p className="line-clamp-3 text-sm">{item.description || "No description provided."}</p>
        <p className="text-xs text-muted-foreground">
          <span data-testid="feedback-poster">{cardPosterName(item, isAdmin)}</span> • {relativeTime(item.createdAt)}
        </p>
      </CardContent>
      <CardFooter className="justify-between gap-2">
        <VoteButton itemId={item.id} uid={uid} upvotes={item.upvotes} label={String(item.upvoteCount ?? 0)} />
        <Link
          href={`${href}#comments`}
          className="flex items-center gap-1 text-sm text-muted-foreground hover:underline"
        >
          <MessageSquare className="h-4 w-4" aria-hidden />
          {item.commentCount ?? 0} Comments
        </Link>
      </CardFooter>
    </Card>
  );
}
