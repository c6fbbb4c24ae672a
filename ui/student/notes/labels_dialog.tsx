"use client";

// "Manage Labels": add a label by name, delete one; cannot be closed while a write runs.
import { Trash2 } from "lucide-react";
import { useState } from "react";
import type { LabelItem } from "@/data/notes/note_doc";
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
import type { NotesWording } from "./wording";

export interface LabelsDialogProps {
  open: boolean;
  labels: LabelItem[];
  wording: NotesWording;
  onOpenChange: (open: boolean) => void;
  /** Resolves true when the label was added (the field is then cleared). */
  onAdd: (name: string) => Promise<boolean>;
  onDelete: (label: LabelItem) => Promise<void>;
}

export function LabelsDialog({ open, labels, wording, onOpenChange, onAdd, onDelete }: LabelsDialogProps) {
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };
  const add = () =>
    run(async () => {
      if (await onAdd(name.trim())) setName("");
    });
  return (
    <Dialog open={open} onOpenChange={(next) => !busy && onOpenChange(next)}>
      <DialogContent closable={!busy}>
        <DialogHeader>
          <DialogTitle>{wording.labelsTitle}</DialogTitle>
          <DialogDescription>{wording.labelsDescription}</DialogDescription>
        </DialogHeader>
        <form
          className="flex gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            if (name.trim() && !busy) void add();
          }}
        >
          <Input
            placeholder="New label name"
            aria-label="New label name"
            value={name}
            onChange={(e) => setName(e.target.value)}
            disabled={busy}
          />
          <Button type="submit" disabled={!name.trim() || busy}>
            Add
          </Button>
        </form>
        {labels.length === 0 ? (
          <p className="text-sm text-muted-foreground">{wording.noLabels}</p>
        ) : (
          <ul className="max-h-64 space-y-1 overflow-y-auto" aria-label="Labels">
            {labels.map((l) => (
              <li key={l.id} className="flex items-center justify-between rounded border px-3 py-1.5 text-sm">
                <span>{l.name}</span>
                <Button
                  size="icon"
                  variant="ghost"
                  aria-label={`Delete label ${l.name}`}
                  disabled={busy}
                  onClick={() => run(() => onDelete(l))}
                >
                  <Trash2 aria-hidden />
                </Button>
              </li>
            ))}
          </ul>
        )}
        <DialogFooter>
          <Button variant="outline" disabled={busy} onClick={() => onOpenChange(false)}>
            Done
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
