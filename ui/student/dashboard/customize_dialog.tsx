"use client";

// "Customize Dashboard": one switch per widget of the view, in the current order.

import { Button } from "@/ui/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";
import { Label } from "@/ui/components/label";
import { Switch } from "@/ui/components/switch";
import type { ArrangedWidget } from "./widgets";

export function CustomizeDialog({
  open,
  onOpenChange,
  description,
  widgets,
  onToggle,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  description: string;
  widgets: readonly ArrangedWidget[];
  onToggle: (id: string) => void;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Customize Dashboard</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        <ul className="space-y-3">
          {widgets.map((w) => (
            <li key={w.id} className="flex items-center justify-between">
              <Label htmlFor={`toggle-${w.id}`}>{w.title}</Label>
              <Switch id={`toggle-${w.id}`} checked={w.visible} onCheckedChange={() => onToggle(w.id)} />
            </li>
          ))}
        </ul>
        <DialogFooter>
          <Button onClick={() => onOpenChange(false)}>Done</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
