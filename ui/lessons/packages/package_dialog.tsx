"use client";

// The dialog that adds or edits a package template.

import { Loader2 } from "lucide-react";
import { useState, type FormEvent } from "react";
import { NEW_PACKAGE_FORM, packageFormOf, type PackageForm } from "@/data/packages/package_checks";
import type { LessonPackage, WithId } from "@/data/types";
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

export function PackageDialog({
  open,
  editing,
  saving,
  onOpenChange,
  onSubmit,
}: {
  open: boolean;
  editing: WithId<LessonPackage> | null;
  saving: boolean;
  onOpenChange: (open: boolean) => void;
  onSubmit: (form: PackageForm) => void;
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
          <PackageFormBody
            key={editing?.id ?? "new"}
            editing={editing}
            saving={saving}
            onCancel={() => onOpenChange(false)}
            onSubmit={onSubmit}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}

const FIELDS: {
  key: keyof PackageForm;
  label: string;
  placeholder: string;
  type: "text" | "number";
  min?: number;
  step?: string;
  required: boolean;
}[] = [
  { key: "packageName", label: "Package Name", placeholder: "e.g., Standard Monthly", type: "text", required: true },
  {
    key: "category",
    label: "Category (Optional)",
    placeholder: "e.g., Guitar, Vocals, Beginner",
    type: "text",
    required: false,
  },
  {
    key: "lessonDuration",
    label: "Lesson Duration (minutes)",
    placeholder: "e.g., 60",
    type: "number",
    min: 1,
    required: true,
  },
  {
    key: "lessonsPerMonth",
    label: "Lessons Per Month (Credits)",
    placeholder: "e.g., 4",
    type: "number",
    min: 1,
    required: true,
  },
  {
    key: "costPerLesson",
    label: "Cost Per Lesson (Optional, for your reference)",
    placeholder: "e.g., 50.00",
    type: "number",
    min: 0,
    step: "0.01",
    required: false,
  },
];

function PackageFormBody({
  editing,
  saving,
  onCancel,
  onSubmit,
}: {
  editing: WithId<LessonPackage> | null;
  saving: boolean;
  onCancel: () => void;
  onSubmit: (form: PackageForm) => void;
}) {
  const [form, setForm] = useState<PackageForm>(() => (editing ? packageFormOf(editing) : NEW_PACKAGE_FORM));
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!saving) onSubmit(form);
  };
  return (
    <form onSubmit={submit} className="space-y-4">
      <DialogHeader>
        <DialogTitle>{editing ? "Edit Lesson Package" : "Add New Lesson Package"}</DialogTitle>
        <DialogDescription>
          {editing ? "Update the details for this package template." : "Create a reusable lesson package template."}
        </DialogDescription>
      </DialogHeader>
      {FIELDS.map((f) => (
        <div key={f.key} className="space-y-2">
          <Label htmlFor={`package-${f.key}`}>{f.label}</Label>
          <Input
            id={`package-${f.key}`}
            type={f.type}
            min={f.min}
            step={f.step}
            required={f.required}
            placeholder={f.placeholder}
            value={form[f.key]}
            disabled={saving}
            onChange={(e) => setForm({ ...form, [f.key]: e.target.value })}
          />
        </div>
      ))}
      <DialogFooter>
        <Button type="button" variant="outline" disabled={saving} onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" disabled={saving}>
          {saving && <Loader2 className="animate-spin" aria-hidden />}
          {editing ? "Save Changes" : "Add Package"}
        </Button>
      </DialogFooter>
    </form>
  );
}
