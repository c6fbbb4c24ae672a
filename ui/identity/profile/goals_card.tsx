"use client";

// The goal list card and its dialog, shared by the user's own Profile screen and the teacher's Student Profile
// screen; each screen gives its own wording and does its own writes.

import { Archive, ArchiveRestore, Loader2, Pencil, Plus, Trash2 } from "lucide-react";
import { useState, type FormEvent, type ReactNode } from "react";
import { goalListState, visibleGoals, type GoalListState } from "@/data/profile/goals";
import type { Goal } from "@/data/types";
import { Badge } from "@/ui/components/badge";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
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
import { Switch } from "@/ui/components/switch";
import { Textarea } from "@/ui/components/textarea";

export interface GoalsCardText {
  title: string;
  /** The description before the sentence about archived goals. */
  lead: string;
  addLabel: string;
  empty: Record<Exclude<GoalListState, "list">, string>;
}

export function GoalsCard({
  goals,
  text,
  busy,
  disabled,
  onAdd,
  onEdit,
  onArchive,
  onDelete,
}: {
  goals: readonly Goal[];
  text: GoalsCardText;
  busy: boolean;
  disabled?: boolean;
  onAdd: () => void;
  onEdit: (g: Goal) => void;
  onArchive: (g: Goal) => void;
  onDelete: (g: Goal) => void;
}) {
  const [showArchived, setShowArchived] = useState(false);
  const state = goalListState(goals, showArchived);
  const off = busy || !!disabled;
  let body: ReactNode;
  if (state !== "list") body = <p className="py-6 text-center text-muted-foreground">{text.empty[state]}</p>;
  else {
    body = (
      <ul className="space-y-3">
        {visibleGoals(goals, showArchived).map((g) => (
          <li
            key={g.id}
            className={`rounded-md border p-4 ${g.isArchived ? "opacity-60" : ""}`}
            data-testid="goal-card"
          >
            <div className="flex items-start justify-between gap-2">
              <div className="flex flex-wrap items-center gap-2">
                <h4 className="font-semibold">{g.title}</h4>
                {g.isArchived && <Badge variant="secondary">Archived</Badge>}
              </div>
              <div className="flex gap-1">
                <Button
                  variant="ghost"
                  size="icon"
                  aria-label={`Edit goal ${g.title}`}
                  disabled={off}
                  onClick={() => onEdit(g)}
                >
                  <Pencil aria-hidden />
                </Button>
                <Button
                  variant="ghost"
                  size="icon"
                  aria-label={`${g.isArchived ? "Restore" : "Archive"} goal ${g.title}`}
                  disabled={off}
                  onClick={() => onArchive(g)}
                >
                  {g.isArchived ? <ArchiveRestore aria-hidden /> : <Archive aria-hidden />}
                </Button>
                <Button
                  variant="ghost"
                  size="icon"
                  aria-label={`Delete goal ${g.title}`}
                  disabled={off}
                  onClick={() => onDelete(g)}
                >
                  <Trash2 aria-hidden />
                </Button>
              </div>
            </div>
            {g.content && <p className="mt-2 whitespace-pre-wrap text-sm">{g.content}</p>}
            <p className="mt-2 text-xs text-muted-foreground">
              Last updated:{" "}
              {g.updatedAt && typeof g.updatedAt.toDate === "function" ? g.updatedAt.toDate().toLocaleDateString() : ""}
            </p>
          </li>
        ))}
      </ul>
    );
  }
  return (
    <Card>
      <CardHeader>
        <div className="flex flex-wrap items-start justify-between gap-2">
          <CardTitle>{text.title}</CardTitle>
          <div className="flex items-center gap-3">
            <div className="flex items-center gap-2">
              <Switch id="goals-show-archived" checked={showArchived} onCheckedChange={setShowArchived} />
              <Label htmlFor="goals-show-archived">Show Archived</Label>
            </div>
            <Button variant="outline" size="sm" disabled={off} onClick={onAdd}>
              <Plus aria-hidden /> {text.addLabel}
            </Button>
          </div>
        </div>
        <CardDescription>
          {text.lead + (showArchived ? "Archived goals are shown faded." : "Archived goals are hidden.")}
        </CardDescription>
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}

export interface GoalDialogText {
  addTitle: string;
  editTitle: string;
  description: string;
}

export function GoalDialog({
  open,
  editing,
  text,
  saving,
  onOpenChange,
  onSubmit,
}: {
  open: boolean;
  editing: Goal | null;
  text: GoalDialogText;
  saving: boolean;
  onOpenChange: (open: boolean) => void;
  onSubmit: (values: { title: string; content: string }) => void;
}) {
  return (
    <Dialog
      open={open}
      onOpenChange={(o) => {
        if (!saving) onOpenChange(o);
      }}
    >
      <DialogContent
        closable={!saving}
        onEscapeKeyDown={(e) => saving && e.preventDefault()}
        onPointerDownOutside={(e) => saving && e.preventDefault()}
      >
        {open && (
          <GoalForm
            key={editing?.id ?? "new"}
            editing={editing}
            text={text}
            saving={saving}
            onCancel={() => onOpenChange(false)}
            onSubmit={onSubmit}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}

function GoalForm({
  editing,
  text,
  saving,
  onCancel,
  onSubmit,
}: {
  editing: Goal | null;
  text: GoalDialogText;
  saving: boolean;
  onCancel: () => void;
  onSubmit: (values: { title: string; content: string }) => void;
}) {
  const [title, setTitle] = useState(editing?.title ?? "");
  const [content, setContent] = useState(editing?.content ?? "");
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!saving && title.trim()) onSubmit({ title: title.trim(), content });
  };
  return (
    <form onSubmit={submit} className="space-y-4">
      <DialogHeader>
        <DialogTitle>{editing ? text.editTitle : text.addTitle}</DialogTitle>
        <DialogDescription>{text.description}</DialogDescription>
      </DialogHeader>
      <div className="space-y-2">
        <Label htmlFor="goal-title">Goal Title</Label>
        <Input
          id="goal-title"
          required
          value={title}
          disabled={saving}
          placeholder={'e.g., Master "Stairway to Heaven"'}
          onChange={(e) => setTitle(e.target.value)}
        />
      </div>
      <div className="space-y-2">
        <Label htmlFor="goal-content">Details / Steps</Label>
        <Textarea
          id="goal-content"
          rows={5}
          value={content}
          disabled={saving}
          placeholder="Break down your goal or add reflections..."
          onChange={(e) => setContent(e.target.value)}
        />
      </div>
      <DialogFooter>
        <Button type="button" variant="outline" disabled={saving} onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" disabled={saving}>
          {saving && <Loader2 className="animate-spin" aria-hidden />}
          {editing ? "Save Changes" : "Add Goal"}
        </Button>
      </DialogFooter>
    </form>
  );
}
