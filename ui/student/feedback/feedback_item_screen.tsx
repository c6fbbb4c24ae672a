"use client";

// One feedback item (`/feedback/item?id=`): the item live with its attachments, the administrator's status
// choice, the vote, and the comment thread.

import { ArrowLeft, MessageSquare, PlayCircle } from "lucide-react";
import Link from "next/link";
import { useRouter, useSearchParams } from "next/navigation";
import { useEffect, useMemo, useRef, useState } from "react";
import { db } from "@/data/backend/db";
import { FEEDBACK_STATUSES } from "@/data/defaults";
import { mediaSubtype } from "@/data/feedback/attachments";
import { commentLabel, itemPosterName, upvoteLabel } from "@/data/feedback/display";
import {
  listenFeedbackComments,
  listenFeedbackItem,
  setFeedbackStatus,
  type WithId,
} from "@/data/feedback/feedback_store";
import type { FeedbackAttachment, FeedbackComment, FeedbackItem, FeedbackStatus } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardFooter, CardHeader, CardTitle } from "@/ui/components/card";
import { NativeSelect } from "@/ui/components/native_select";
import { PageSpinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { CommentSection } from "./comment_section";
import { relativeTime } from "./relative_time";
import { StatusBadge } from "./status_badge";
import { useViewer } from "./use_viewer";
import { VoteButton } from "./vote_button";

function BackButton() {
  return (
    <Button variant="outline" asChild>
      <Link href="/feedback">
        <ArrowLeft aria-hidden />
        Back to Feedback Board
      </Link>
    </Button>
  );
}

function AttachmentLink({ file }: { file: FeedbackAttachment }) {
  const image = file.type?.startsWith("image/");
  const media = file.type?.startsWith("audio/") || file.type?.startsWith("video/");
  return (
    <a
      href={file.url}
      target="_blank"
      rel="noopener noreferrer"
      className="flex items-center gap-2 text-sm text-primary hover:underline"
    >
      {image ? (
        // eslint-disable-next-line @next/next/no-img-element -- stored files are served by the backend, not optimised
        <img src={file.url} alt={file.name} width={40} height={40} className="h-10 w-10 rounded object-cover" />
      ) : media ? (
        <PlayCircle className="h-5 w-5" aria-hidden />
      ) : null}
      <span>
        {file.name} ({mediaSubtype(file.type ?? "")})
      </span>
    </a>
  );
}

function secondsOf(t: { seconds?: number } | null | undefined): number | null {
  return t && typeof t.seconds === "number" ? t.seconds : null;
}

export function FeedbackItemScreen() {
  const params = useSearchParams();
  const router = useRouter();
  const itemId = params.get("id");
  const { user, isAdmin, showSaveToasts } = useViewer();
  // Each result remembers the item it was read for, so a changed id shows the spinner until its own result.
  const [itemState, setItemState] = useState<{ id: string; item: WithId<FeedbackItem> | null } | null>(null);
  const [commentState, setCommentState] = useState<{ id: string; comments: WithId<FeedbackComment>[] } | null>(null);
  const itemLoading = itemState?.id !== itemId;
  const item = itemLoading ? null : itemState!.item;
  const commentsLoading = commentState?.id !== itemId;
  const comments = useMemo(() => (commentState?.id === itemId ? commentState.comments : []), [commentState, itemId]);
  const [voting, setVoting] = useState(false);
  const [statusSaving, setStatusSaving] = useState(false);
  const scrolled = useRef(false);
  const uid = user?.uid ?? null;

  useEffect(() => {
    if (!itemId) router.replace("/feedback");
  }, [itemId, router]);

  useEffect(() => {
    if (!itemId || !uid) return;
    return listenFeedbackItem(
      db,
      itemId,
      (next) => {
        setItemState({ id: itemId, item: next });
        if (!next) {
          toast({ title: "Not Found", description: "Feedback item could not be found.", variant: "destructive" });
          router.push("/feedback");
        }
      },
      (error) => {
        console.error("Error loading feedback item:", error);
        toast({ title: "Error", description: "Could not load feedback details.", variant: "destructive" });
        setItemState({ id: itemId, item: null });
      },
    );
  }, [itemId, uid, router]);

  useEffect(() => {
    if (!itemId || !uid) return;
    return listenFeedbackComments(
      db,
      itemId,
      (next) => setCommentState({ id: itemId, comments: next }),
      (error) => {
        console.error("Error loading comments:", error);
        toast({ title: "Comment Error", description: "Could not load comments.", variant: "destructive" });
        setCommentState({ id: itemId, comments: [] });
      },
    );
  }, [itemId, uid]);

  // "#comments" scrolls to the thread once it is on the page.
  useEffect(() => {
    if (scrolled.current || !item || commentsLoading || typeof window === "undefined") return;
    if (window.location.hash === "#comments") {
      scrolled.current = true;
      document.getElementById("comments")?.scrollIntoView({ behavior: "smooth", block: "start" });
    }
  }, [item, commentsLoading]);

  const changeStatus = async (status: FeedbackStatus) => {
    if (!item) return;
    setStatusSaving(true);
    try {
      await setFeedbackStatus(db, item.id, status);
      if (showSaveToasts) toast({ title: "Status Updated", description: `Feedback status changed to "${status}".` });
    } catch (error) {
      console.error("Error updating status:", error);
      toast({ title: "Error", description: "Could not update status.", variant: "destructive" });
    } finally {
      setStatusSaving(false);
    }
  };

  if (!itemId) return null;
  if (itemLoading) {
    return <PageSpinner className="h-10 w-10" />;
  }
  if (!item) {
    return (
      <div className="container mx-auto space-y-4 py-12 text-center">
        <p>Feedback item not found or could not be loaded.</p>
        <BackButton />
      </div>
    );
  }

  const created = secondsOf(item.createdAt);
  const updated = secondsOf(item.updatedAt);
  const attachments = Array.isArray(item.attachments) ? item.attachments : [];

  return (
    <div className="container mx-auto max-w-3xl space-y-6 py-6">
      <BackButton />
      <Card>
        <CardHeader className="gap-2">
          <div className="flex flex-wrap items-start justify-between gap-2">
            <CardTitle className="text-2xl">{item.title}</CardTitle>
            <div className="flex items-center gap-2">
              {isAdmin ? (
                <NativeSelect
                  aria-label="Change status"
                  className="h-9 w-44"
                  value={item.status}
                  onChange={(e) => changeStatus(e.target.value as FeedbackStatus)}
                  disabled={voting || statusSaving}
                >
                  {FEEDBACK_STATUSES.map((s) => (
                    <option key={s} value={s}>
                      {s}
                    </option>
                  ))}
                </NativeSelect>
              ) : null}
              <StatusBadge status={item.status} />
            </div>
          </div>
          <p className="text-sm text-muted-foreground">Category: {item.category}</p>
        </CardHeader>
        <CardContent className="space-y-4">
          <p className="whitespace-pre-wrap">{item.description}</p>
          {attachments.length > 0 ? (
            <div className="space-y-2">
              <p className="text-sm font-medium"> Attachments:</p>
              {attachments.map((a) => (
                <AttachmentLink key={a.storagePath || a.url} file={a} />
              ))}
            </div>
          ) : null}
          <p className="text-xs text-muted-foreground">
            Submitted by: <span data-testid="feedback-item-poster">{itemPosterName(item, isAdmin)}</span> •{" "}
            {relativeTime(item.createdAt)}
            {item.updatedAt && created !== updated ? <> • Updated: {relativeTime(item.updatedAt)}</> : null}
          </p>
        </CardContent>
        <CardFooter className="justify-between gap-2">
          <VoteButton
            itemId={item.id}
            uid={uid}
            upvotes={item.upvotes}
            label={upvoteLabel(item.upvoteCount)}
            disabledWithoutUser
            onBusyChange={setVoting}
          />
          <span className="flex items-center gap-1 text-sm text-muted-foreground">
            <MessageSquare className="h-4 w-4" aria-hidden />
            {commentLabel(item.commentCount)}
          </span>
        </CardFooter>
      </Card>
      <CommentSection item={item} comments={comments} loading={commentsLoading} />
    </div>
  );
}
