"use client";

// The news item dialog: title, the item's date and the content. It cannot be dismissed while saving.

import { format } from "date-fns";
import { useEffect, useState } from "react";
import type { NewsEntry } from "@/data/news/news_store";
import { Button } from "@/ui/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { Spinner } from "@/ui/components/spinner";
import { Textarea } from "@/ui/components/textarea";
import { dayValue, newsFormProblem, pickedDay } from "./news_form";

export interface NewsDraft {
  title: string;
  content: string;
  itemDate: Date;
}

export function NewsDialog({
  open,
  editing,
  saving,
  onClose,
  onSave,
}: {
  open: boolean;
  /** The item being edited, or null for a new one. */
  editing: NewsEntry | null;
  saving: boolean;
  onClose: () => void;
  onSave: (draft: NewsDraft) => void;
}) {
  const [title, setTitle] = useState("");
  const [content, setContent] = useState("");
  const [itemDate, setItemDate] = useState<Date | null>(null);

  useEffect(() => {
    if (!open) return;
    /* eslint-disable react-hooks/set-state-in-effect */
    setTitle(editing?.title ?? "");
    setContent(editing?.content ?? "");
    setItemDate(editing ? (editing.itemDate?.toDate() ?? null) : new Date());
    /* eslint-enable react-hooks/set-state-in-effect */
  }, [open, editing]);

  const save = (e: React.FormEvent) => {
    e.preventDefault();
    const problem = newsFormProblem({ title, content, itemDate });
    if (problem) {
      window.alert(problem);
      return;
    }
    onSave({ title, content, itemDate: itemDate! });
  };

  return (
    <Dialog open={open} onOpenChange={(o) => !o && !saving && onClose()}>
      <DialogContent
        closable={!saving}
        onEscapeKeyDown={(e) => saving && e.preventDefault()}
        onPointerDownOutside={(e) => saving && e.preventDefault()}
      >
        <DialogHeader>
          <DialogTitle>{editing ? "Edit News Item" : "Add New News Item"}</DialogTitle>
          <DialogDescription>
            {editing ? "Update the details for this news item." : "Share an update with your students."}
          </DialogDescription>
        </DialogHeader>
        <form onSubmit={save} className="space-y-4" noValidate>
          <div className="space-y-1">
            <Label htmlFor="news-title">Title</Label>
            <Input
              id="news-title"
              placeholder="e.g., Upcoming Recital"
              value={title}
              onChange={(e) => setTitle(e.target.value)}
              required
            />
          </div>
          <div className="space-y-1">
            <Label htmlFor="news-date">Item Date</Label>
            <p className="text-sm" data-testid="news-date-text">
              {itemDate ? format(itemDate, "PPP") : "Pick a date"}
            </p>
            <Input
              id="news-date"
              type="date"
              value={dayValue(itemDate)}
              onChange={(e) => setItemDate(pickedDay(e.target.value))}
            />
          </div>
          <div className="space-y-1">
            <Label htmlFor="news-content">Content/Notes</Label>
            <Textarea
              id="news-content"
              rows={5}
              placeholder="Details about the news item..."
              value={content}
              onChange={(e) => setContent(e.target.value)}
              required
            />
          </div>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={onClose} disabled={saving}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving}>
              {saving && <Spinner className="h-4 w-4" />}
              {editing ? "Save Changes" : "Add News Item"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
