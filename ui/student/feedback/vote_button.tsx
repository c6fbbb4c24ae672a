"use client";

import { ThumbsUp } from "lucide-react";
import { useState } from "react";
import { toggleUpvote } from "@/data/feedback/feedback_store";
import { db } from "@/data/backend/db";
import { Button } from "@/ui/components/button";
import { Spinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";

/**
 * Toggles the viewer's vote on an item. Filled when the viewer has voted; a spinner while the vote runs.
 * `label` is what the button reads beside its icon.
 */
export function VoteButton({
  itemId,
  uid,
  upvotes,
  label,
  disabledWithoutUser,
  onBusyChange,
}: {
  itemId: string;
  uid: string | null;
  upvotes: readonly string[] | undefined;
  label: string;
  /** On the item screen the button is disabled without a user; on the portal it explains instead. */
  disabledWithoutUser?: boolean;
  onBusyChange?: (busy: boolean) => void;
}) {
  const [busy, setBusy] = useState(false);
  const voted = !!uid && Array.isArray(upvotes) && upvotes.includes(uid);
  const vote = async () => {
    if (!uid) {
      toast({
        title: "Authentication Required",
        description: "You must be logged in to upvote.",
        variant: "destructive",
      });
      return;
    }
    setBusy(true);
    onBusyChange?.(true);
    try {
      await toggleUpvote(db, itemId, uid);
    } catch (error) {
      console.error("Error processing upvote:", error);
      toast({ title: "Upvote Error", description: "Could not process your upvote.", variant: "destructive" });
    } finally {
      setBusy(false);
      onBusyChange?.(false);
    }
  };
  return (
    <Button
      variant={voted ? "default" : "outline"}
      size="sm"
      onClick={vote}
      disabled={busy || (disabledWithoutUser && !uid)}
      aria-pressed={voted}
      data-voted={voted ? "true" : "false"}
    >
      {busy ? <Spinner className="h-4 w-4" label="Voting" /> : <ThumbsUp aria-hidden />}
      {label}
    </Button>
  );
}
