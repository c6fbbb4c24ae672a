"use client";

// The dialog that adds, suggests or edits a resource. Its checks are blocking alerts that stop the save.

import { useState } from "react";
import type { Role } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Checkbox } from "@/ui/components/checkbox";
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
import { cn } from "@/ui/components/cn";
import { normaliseLabels, toggleLabel } from "./labels";
import type { ResourceItem } from "./resource_item";
import { resourceFormError, type ResourceForm } from "./resource_save";

export interface ResourceDialogProps {
  open: boolean;
  role: Role;
  linked: boolean;
  editing: ResourceItem | null;
  knownLabels: readonly string[];
  onOpenChange: (open: boolean) => void;
  /** Saves; resolves true when the dialog may close. */
  onSave: (form: ResourceForm) => Promise<boolean>;
}

function initialForm(editing: ResourceItem | null, role: Role): ResourceForm {
  if (editing) {
    return {
      title: editing.title ?? "",
      description: editing.description ?? "",
      kind: editing.type === "file_upload" ? "file" : "link",
      url: editing.url ?? "",
      labels: (editing.labels ?? []).join(", "),
      isPrivate: editing.isPrivate,
    };
  }
  return { title: "", description: "", kind: "link", url: "", labels: "", isPrivate: role === "student" };
}

export function ResourceDialog(props: ResourceDialogProps) {
  // Mounted afresh for each opening, so the form starts from the resource being edited.
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      {props.open && <ResourceDialogBody {...props} />}
    </Dialog>
  );
}

function ResourceDialogBody({ role, linked, editing, knownLabels, onOpenChange, onSave }: ResourceDialogProps) {
  const [form, setForm] = useState<ResourceForm>(() => initialForm(editing, role));
  const [saving, setSaving] = useState(false);
  const forcedPrivate = role === "student" && !linked;
  const isTeacher = role === "teacher";
  const fileLocked = saving || editing?.type === "file_upload";
  const present = new Set(normaliseLabels(form.labels));
  const set = (patch: Partial<ResourceForm>) => setForm((f) => ({ ...f, ...patch }));

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    const problem = resourceFormError(form);
    if (problem) {
      window.alert(problem);
      return;
    }
    setSaving(true);
    const done = await onSave({ ...form, isPrivate: forcedPrivate ? true : form.isPrivate });
    setSaving(false);
    if (done) onOpenChange(false);
  };

  return (
    <DialogContent
      closable={!saving}
      onInteractOutside={(e) => saving && e.preventDefault()}
      onEscapeKeyDown={(e) => saving && e.preventDefault()}
    >
      <DialogHeader>
        <DialogTitle>{editing ? "Edit Resource" : isTeacher ? "Add New Resource" : "Suggest New Resource"}</DialogTitle>
        <DialogDescription>
          {editing
            ? "Update the details for this resource."
            : isTeacher
              ? "Fill in the details. It will be automatically approved."
              : "Suggest a new resource. It will be reviewed by a teacher."}
        </DialogDescription>
      </DialogHeader>
      <form onSubmit={submit} className="space-y-4" noValidate={false}>
        <div className="space-y-2">
          <Label htmlFor="resource-title">Title</Label>
          <Input
            id="resource-title"
            required
            disabled={saving}
            value={form.title}
            placeholder="e.g., Awesome Guitar Solo Tutorial"
            onChange={(e) => set({ title: e.target.value })}
          />
        </div>
        <div className="space-y-2">
          <Label htmlFor="resource-description">Description</Label>
          <Textarea
            id="resource-description"
            rows={3}
            disabled={saving}
            value={form.description}
            placeholder="A brief summary of the resource"
            onChange={(e) => set({ description: e.target.value })}
          />
        </div>
        <fieldset className="space-y-2" disabled={fileLocked}>
          <legend className="text-sm font-medium">Resource Type</legend>
          <div className="flex gap-4">
            {(["link", "file"] as const).map((kind) => (
              <label key={kind} className="flex items-center gap-2 text-sm">
                <input
                  type="radio"
                  name="resource-kind"
                  value={kind}
                  checked={form.kind === kind}
                  onChange={() => set({ kind })}
                />
                {kind === "link" ? "Link" : "File"}
              </label>
            ))}
          </div>
        </fieldset>
        {form.kind === "link" ? (
          <div className="space-y-2">
            <Label htmlFor="resource-url">URL (Optional)</Label>
            <Input
              id="resource-url"
              type="text"
              inputMode="url"
              disabled={saving}
              value={form.url}
              placeholder="https://example.com or https://youtube.com/watch?v=..."
              onChange={(e) => set({ url: e.target.value })}
            />
          </div>
        ) : (
          <div className="space-y-2">
            <Input type="file" disabled aria-label="File" />
            <p className="text-xs text-muted-foreground">
              File upload feature coming soon. For now, please use links or describe the file resource.
            </p>
            {editing?.type === "file_upload" && (
              <p className="text-xs text-muted-foreground">
                Currently: {editing.fileName || "Uploaded file"}. (Cannot change file yet)
              </p>
            )}
          </div>
        )}
        <div className="space-y-2">
          <Label htmlFor="resource-labels">Labels (comma-separated, lowercase)</Label>
          <Input
            id="resource-labels"
            disabled={saving}
            value={form.labels}
            placeholder="e.g., guitar, tutorial, warm-up"
            onChange={(e) => set({ labels: e.target.value.toLowerCase() })}
          />
          {knownLabels.length > 0 && (
            <div className="flex flex-wrap items-center gap-1 text-xs">
              <span className="text-muted-foreground">Existing:</span>
              {knownLabels.map((label) => (
                <span
                  key={label}
                  role="button"
                  tabIndex={0}
                  aria-pressed={present.has(label)}
                  className={cn(
                    "cursor-pointer rounded-full border px-2 py-0.5",
                    present.has(label) && "bg-primary text-primary-foreground",
                  )}
                  onClick={() => !saving && set({ labels: toggleLabel(form.labels, label) })}
                  onKeyDown={(e) => {
                    if (e.key === "Enter" || e.key === " ") {
                      e.preventDefault();
                      if (!saving) set({ labels: toggleLabel(form.labels, label) });
                    }
                  }}
                >
                  {label}
                </span>
              ))}
            </div>
          )}
        </div>
        <div className="space-y-1">
          <div className="flex items-center gap-2">
            <Checkbox
              id="resource-private"
              checked={forcedPrivate || form.isPrivate}
              disabled={saving || forcedPrivate}
              onCheckedChange={(v) => set({ isPrivate: v === true })}
            />
            <Label htmlFor="resource-private">Make this resource private</Label>
          </div>
          {!isTeacher && (
            <p className="text-xs text-muted-foreground">
              Private resources are only visible to you. Once linked with a teacher, you can choose to make resources
              shared.
            </p>
          )}
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={saving} onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="submit" disabled={saving}>
            {saving && <Spinner className="h-4 w-4" />}
            {editing ? "Save Changes" : isTeacher ? "Add & Approve" : "Submit Resource"}
          </Button>
        </DialogFooter>
      </form>
    </DialogContent>
  );
}
