"use client";

// The teacher's dialogs on the day list: edit a free slot, cancel a lesson, decline a request, book for a student.
import { format } from "date-fns";
import { useState } from "react";
import type { NamedSlot } from "@/data/lessons/slot_doc";
import type { LinkedStudent } from "@/data/lessons/slot_queries";
import { lengthInMinutes } from "@/data/lessons/slot_time";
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
import { NativeSelect } from "@/ui/components/native_select";
import { Textarea } from "@/ui/components/textarea";

export type TeacherDialog =
  | { kind: "edit"; slot: NamedSlot }
  | { kind: "cancel"; slot: NamedSlot }
  | { kind: "decline"; slot: NamedSlot }
  | { kind: "book"; slot: NamedSlot }
  | null;

const EDIT_DURATIONS = [
  ["30", "30m"],
  ["45", "45m"],
  ["60", "1h"],
  ["90", "1.5h"],
] as const;

export function EditSlotDialog({
  slot,
  onClose,
  onSave,
}: {
  slot: NamedSlot;
  onClose: () => void;
  onSave: (start: string, minutes: number) => Promise<boolean>;
}) {
  const current = lengthInMinutes(slot.startTime, slot.endTime);
  const [start, setStart] = useState(slot.startTime);
  const [duration, setDuration] = useState(EDIT_DURATIONS.some(([v]) => Number(v) === current) ? String(current) : "");
  const [saving, setSaving] = useState(false);
  return (
    <Dialog open onOpenChange={(o) => !o && !saving && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Edit Slot</DialogTitle>
          <DialogDescription>Adjust start time and duration.</DialogDescription>
        </DialogHeader>
        <div className="grid gap-3">
          <Label htmlFor="edit-start">Start Time</Label>
          <Input id="edit-start" type="time" value={start} onChange={(e) => setStart(e.target.value)} />
          <Label htmlFor="edit-duration">Duration</Label>
          <NativeSelect
            id="edit-duration"
            placeholder="Select duration"
            value={duration}
            onChange={(e) => setDuration(e.target.value)}
          >
            {EDIT_DURATIONS.map(([v, l]) => (
              <option key={v} value={v}>
                {l}
              </option>
            ))}
          </NativeSelect>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={saving}>
            Cancel
          </Button>
          <Button
            disabled={saving}
            onClick={async () => {
              setSaving(true);
              const ok = await onSave(start, duration ? Number(duration) : current);
              setSaving(false);
              if (ok) onClose();
            }}
          >
            {" Save"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function NoteDialog({
  title,
  description,
  label,
  placeholder,
  confirm,
  onClose,
  onConfirm,
}: {
  title: string;
  description: string;
  label: string;
  placeholder: string;
  confirm: string;
  onClose: () => void;
  onConfirm: (note: string) => Promise<boolean>;
}) {
  const [note, setNote] = useState("");
  const [working, setWorking] = useState(false);
  return (
    <Dialog open onOpenChange={(o) => !o && !working && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        <Label htmlFor="dialog-note">{label}</Label>
        <Textarea
          id="dialog-note"
          rows={3}
          placeholder={placeholder}
          value={note}
          onChange={(e) => setNote(e.target.value)}
        />
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={working}>
            Back
          </Button>
          <Button
            variant="destructive"
            disabled={working}
            onClick={async () => {
              setWorking(true);
              const ok = await onConfirm(note);
              setWorking(false);
              if (ok) onClose();
            }}
          >
            {confirm}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export function CancelBookingDialog({
  slot,
  onClose,
  onConfirm,
}: {
  slot: NamedSlot;
  onClose: () => void;
  onConfirm: (note: string) => Promise<boolean>;
}) {
  return (
    <NoteDialog
      title="Cancel Booking"
      description={`Cancel booking for ${slot.bookedByStudentName || "student"} on ${format(slot.day, "MMM d")} at ${slot.startTime}?`}
      label="Note (Optional)"
      placeholder="Reason for cancellation..."
      confirm="Confirm Cancel"
      onClose={onClose}
      onConfirm={onConfirm}
    />
  );
}

export function DeclineDialog({
  slot,
  onClose,
  onConfirm,
}: {
  slot: NamedSlot;
  onClose: () => void;
  onConfirm: (reason: string) => Promise<boolean>;
}) {
  return (
    <NoteDialog
      title="Decline Lesson Request"
      description={`Decline from ${slot.bookedByStudentName || "student"} for ${format(slot.day, "MMM d")} at ${slot.startTime}. Credit will be refunded to student if applicable.`}
      label="Reason (Optional)"
      placeholder="Reason..."
      confirm="Decline"
      onClose={onClose}
      onConfirm={onConfirm}
    />
  );
}

export function BookForStudentDialog({
  slot,
  students,
  onClose,
  onConfirm,
}: {
  slot: NamedSlot;
  students: LinkedStudent[];
  onClose: () => void;
  onConfirm: (studentUid: string, note: string) => Promise<boolean>;
}) {
  const [student, setStudent] = useState("");
  const [note, setNote] = useState("");
  const [working, setWorking] = useState(false);
  return (
    <Dialog open onOpenChange={(o) => !o && !working && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Book Slot for Student</DialogTitle>
          <DialogDescription>{`Book slot on ${format(slot.day, "MMM d")} from ${slot.startTime} to ${slot.endTime}.`}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-3">
          <Label htmlFor="book-student">Select Student</Label>
          <NativeSelect
            id="book-student"
            placeholder="Choose a student"
            value={student}
            onChange={(e) => setStudent(e.target.value)}
          >
            {students.length === 0 ? (
              <option disabled value="none">
                No students.
              </option>
            ) : null}
            {students.map((s) => (
              <option key={s.uid} value={s.uid}>
                {s.name}
              </option>
            ))}
          </NativeSelect>
          <Label htmlFor="book-note">Notes (Optional)</Label>
          <Textarea
            id="book-note"
            rows={3}
            placeholder="Notes for student..."
            value={note}
            onChange={(e) => setNote(e.target.value)}
          />
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={working}>
            Back
          </Button>
          <Button
            disabled={!student || working}
            onClick={async () => {
              setWorking(true);
              const ok = await onConfirm(student, note);
              setWorking(false);
              if (ok) onClose();
            }}
          >
            Confirm
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
