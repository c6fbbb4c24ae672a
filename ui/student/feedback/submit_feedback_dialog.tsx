"use client";

// The dialog "Submit New Feedback": title, category, description, up to three attachments, anonymity.

import { Paperclip } from "lucide-react";
import { useState, type ChangeEvent } from "react";
import { logActivity } from "@/data/activity/log_activity";
import { ActionTypes } from "@/data/activity/action_types";
import { db } from "@/data/backend/db";
import { storage } from "@/data/backend/storage";
import { FEEDBACK_CATEGORIES } from "@/data/defaults";
import { ATTACHMENT_ACCEPT, addToSelection, selectedFileLine } from "@/data/feedback/attachments";
import { submitFeedback } from "@/data/feedback/feedback_store";
import type { FeedbackCategory } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Checkbox } from "@/ui/components/checkbox";
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { NativeSelect } from "@/ui/components/native_select";
import { Spinner } from "@/ui/components/spinner";
import { Textarea } from "@/ui/components/textarea";
import { toast } from "@/ui/frame";
import { useViewer } from "./use_viewer";

function Required() {
  return <span className="text-red-500"> *</span>;
}

export function SubmitFeedbackDialog() {
  const { user, profile, showSaveToasts } = useViewer();
  const [open, setOpen] = useState(false);
  const [title, setTitle] = useState("");
  const [category, setCategory] = useState<FeedbackCategory | "">("");
  const [description, setDescription] = useState("");
  const [anonymous, setAnonymous] = useState(false);
  const [files, setFiles] = useState<File[]>([]);
  const [submitting, setSubmitting] = useState(false);

  const openChange = (next: boolean) => {
    if (submitting) return;
    if (next) {
      setTitle("");
      setCategory("");
      setDescription("");
      setAnonymous(false);
      setFiles([]);
    }
    setOpen(next);
  };

  const choose = (e: ChangeEvent<HTMLInputElement>) => {
    const chosen = Array.from(e.target.files ?? []);
    e.target.value = "";
    const { selection, refused } = addToSelection(files, chosen);
    if (refused) {
      toast({ title: "Too many files", description: "You can upload a maximum of 3 files.", variant: "destructive" });
      return;
    }
    setFiles(selection);
  };

  const submit = async () => {
    if (!user) return;
    if (!title.trim() || !category || !description.trim()) {
      toast({
        title: "Missing Fields",
        description: "Please fill in Title, Category, and Description.",
        variant: "destructive",
      });
      return;
    }
    setSubmitting(true);
    const displayName = typeof profile?.displayName === "string" ? profile.displayName : "";
    const result = await submitFeedback(
      db,
      storage,
      { uid: user.uid, name: displayName || user.email || "Anonymous User", email: user.email ?? "" },
      { title, category, description, isAnonymous: anonymous },
      files.map((f) => ({ name: f.name, type: f.type, data: f })),
    );
    if (!result.ok) {
      setSubmitting(false);
      if (result.reason === "upload") {
        toast({
          title: "Upload Error",
          description: `Could not upload ${result.fileName}. Rolling back submission. Please try again.`,
          variant: "destructive",
        });
      } else {
        toast({ title: "Submission Error", description: "Could not submit your feedback.", variant: "destructive" });
      }
      return;
    }
    await logActivity(
      user.uid,
      displayName,
      ActionTypes.FEEDBACK_ITEM_SUBMITTED,
      { feedbackTitle: title.trim(), category },
      null,
      null,
      null,
      result.itemId,
    );
    if (showSaveToasts) toast({ title: "Feedback Submitted", description: "Thank you for your feedback!" });
    setSubmitting(false);
    setOpen(false);
  };

  return (
    <>
      <Button disabled={!user || !profile} onClick={() => openChange(true)}>
        Submit New Feedback
      </Button>
      <Dialog open={open} onOpenChange={openChange}>
        <DialogContent
          closable={!submitting}
          onEscapeKeyDown={(e) => submitting && e.preventDefault()}
          onPointerDownOutside={(e) => submitting && e.preventDefault()}
        >
          <DialogHeader>
            <DialogTitle>Submit New Feedback</DialogTitle>
            <DialogDescription>Your input helps us improve Uvo Studio.</DialogDescription>
          </DialogHeader>
          <div className="grid gap-2">
            <Label htmlFor="feedback-title">
              Title
              <Required />
            </Label>
            <Input
              id="feedback-title"
              value={title}
              onChange={(e) => setTitle(e.target.value)}
              placeholder="Brief summary of your feedback"
              disabled={submitting}
            />
          </div>
          <div className="grid gap-2">
            <Label htmlFor="feedback-category">
              Category
              <Required />
            </Label>
            <NativeSelect
              id="feedback-category"
              value={category}
              onChange={(e) => setCategory(e.target.value as FeedbackCategory)}
              placeholder="Select a category"
              disabled={submitting}
            >
              {FEEDBACK_CATEGORIES.map((c) => (
                <option key={c} value={c}>
                  {c}
                </option>
              ))}
            </NativeSelect>
          </div>
          <div className="grid gap-2">
            <Label htmlFor="feedback-description">
              Description
              <Required />
            </Label>
            <Textarea
              id="feedback-description"
              rows={5}
              value={description}
              onChange={(e) => setDescription(e.target.value)}
              placeholder="Please provide as much detail as possible..."
              disabled={submitting}
            />
          </div>
          <div className="grid gap-2">
            <Label htmlFor="feedback-files">Attachments (Optional, max 3 files, 10MB each)</Label>
            <Input
              id="feedback-files"
              type="file"
              multiple
              accept={ATTACHMENT_ACCEPT}
              onChange={choose}
              disabled={submitting}
            />
            {files.map((f, i) => (
              <p key={`${f.name}-${i}`} className="text-xs text-muted-foreground">
                {selectedFileLine(f)}
              </p>
            ))}
          </div>
          <div className="flex items-center gap-2">
            <Checkbox
              id="feedback-anonymous"
              checked={anonymous}
              onCheckedChange={(v) => setAnonymous(v === true)}
              disabled={submitting}
            />
            <Label htmlFor="feedback-anonymous">Post Anonymously (your name will be hidden publicly)</Label>
          </div>
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="outline" disabled={submitting}>
                Cancel
              </Button>
            </DialogClose>
            <Button onClick={submit} disabled={submitting}>
              {submitting ? (
                <Spinner className="h-4 w-4 text-primary-foreground" label="Submitting" />
              ) : files.length > 0 ? (
                <Paperclip aria-hidden />
              ) : null}
              Submit Feedback
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
