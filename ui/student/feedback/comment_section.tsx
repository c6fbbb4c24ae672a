"use client";

// The comment thread of an item (anchor "comments"): live, oldest first, and the form to add one.

import Link from "next/link";
import { useState } from "react";
import { ActionTypes } from "@/data/activity/action_types";
import { logActivity } from "@/data/activity/log_activity";
import { db } from "@/data/backend/db";
import { commenterDisplayName } from "@/data/feedback/display";
import { addFeedbackComment, type WithId } from "@/data/feedback/feedback_store";
import type { FeedbackComment, FeedbackItem } from "@/data/types";
import { Badge } from "@/ui/components/badge";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/ui/components/card";
import { Checkbox } from "@/ui/components/checkbox";
import { Label } from "@/ui/components/label";
import { Spinner } from "@/ui/components/spinner";
import { Textarea } from "@/ui/components/textarea";
import { cn } from "@/ui/components/cn";
import { toast } from "@/ui/frame";
import { relativeTime } from "./relative_time";
import { useViewer } from "./use_viewer";

export function CommentSection({
  item,
  comments,
  loading,
}: {
  item: WithId<FeedbackItem>;
  comments: WithId<FeedbackComment>[];
  loading: boolean;
}) {
  const { user, profile, isAdmin, showSaveToasts } = useViewer();
  const [text, setText] = useState("");
  const [anonymous, setAnonymous] = useState(false);
  const [posting, setPosting] = useState(false);

  const post = async () => {
    const content = text.trim();
    if (!content || !user || !profile || !item) {
      toast({
        title: "Missing Information",
        description: "Please write a comment before submitting.",
        variant: "destructive",
      });
      return;
    }
    setPosting(true);
    const displayName = typeof profile.displayName === "string" ? profile.displayName : "";
    try {
      await addFeedbackComment(
        db,
        item.id,
        { uid: user.uid, name: displayName, email: user.email ?? "", isAdmin },
        content,
        anonymous,
      );
      await logActivity(
        user.uid,
        displayName,
        ActionTypes.FEEDBACK_COMMENT_ADDED,
        { feedbackTitle: item.title, commentContentSnippet: content.slice(0, 50) },
        null,
        null,
        null,
        item.id,
      );
      if (showSaveToasts) toast({ title: "Comment Added", description: "Your comment has been posted." });
      setText("");
      setAnonymous(false);
    } catch (error) {
      console.error("Error posting comment:", error);
      toast({ title: "Comment Error", description: "Could not post your comment.", variant: "destructive" });
    } finally {
      setPosting(false);
    }
  };

  return (
    <Card id="comments" className="scroll-mt-20">
      <CardHeader>
        <CardTitle className="text-xl">Comments ({comments.length})</CardTitle>
      </CardHeader>
      <CardContent className="space-y-4">
        {loading ? (
          <div className="flex justify-center py-6">
            <Spinner className="h-6 w-6" />
          </div>
        ) : comments.length === 0 ? (
          <p className="text-sm text-muted-foreground">No comments yet. Be the first to share your thoughts!</p>
        ) : (
          <ul className="max-h-[500px] space-y-3 overflow-y-auto pr-1">
            {comments.map((c) => (
              <li
                key={c.id}
                data-testid="feedback-comment"
                className={cn("rounded-md border p-3", c.isAdminComment && "border-primary/40 bg-primary/10")}
              >
                <div className="flex flex-wrap items-center gap-2 text-sm">
                  <span className="font-medium" data-testid="feedback-commenter">
                    {commenterDisplayName(c, isAdmin)}
                  </span>
                  {c.isAdminComment ? <Badge>Admin</Badge> : null}
                  <span className="text-xs text-muted-foreground">{relativeTime(c.timestamp)}</span>
                </div>
                <p className="mt-1 whitespace-pre-wrap text-sm">{c.content}</p>
              </li>
            ))}
          </ul>
        )}
        {user ? (
          <div className="space-y-2 border-t pt-4">
            <Label htmlFor="feedback-comment">Leave a Comment</Label>
            <Textarea
              id="feedback-comment"
              rows={3}
              placeholder="Write your comment here..."
              value={text}
              onChange={(e) => setText(e.target.value)}
              disabled={posting}
            />
            <div className="flex items-center gap-2">
              <Checkbox
                id="feedback-comment-anonymous"
                checked={anonymous}
                onCheckedChange={(v) => setAnonymous(v === true)}
                disabled={posting}
              />
              <Label htmlFor="feedback-comment-anonymous">Post comment anonymously</Label>
            </div>
            <Button onClick={post} disabled={posting || !text.trim()}>
              {posting ? <Spinner className="h-4 w-4 text-primary-foreground" label="Posting" /> : null}
              Post Comment
            </Button>
          </div>
        ) : (
          <p className="text-sm text-muted-foreground">
            Please{" "}
            <Link href="/auth/login" className="text-primary underline">
              log in
            </Link>{" "}
            to post a comment.
          </p>
        )}
      </CardContent>
    </Card>
  );
}
