"use client";

// "Request Lesson Cancellation": the student's optional reason for cancelling a confirmed lesson.

import { format } from "date-fns";
import { useEffect, useState } from "react";
import { requestCancellation } from "@/data/lessons/slot_transitions";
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
import { Spinner } from "@/ui/components/spinner";
import { Textarea } from "@/ui/components/textarea";
import { toast } from "@/ui/frame";
import type { UpcomingSlot } from "./dashboard_lists";

export function CancelRequestDialog({
  slot,
  teacherUid,
  studentUid,
  onClose,
}: {
  slot: UpcomingSlot | null;
  teacherUid: string;
  studentUid: string;
  onClose: () => void;
}) {
  const [reason, setReason] = useState("");
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (slot) setReason("");
  }, [slot]);

  const submit = async () => {
    if (!slot) return;
    setBusy(true);
    try {
      const r = await requestCancellation(
        { teacherUid: slot.teacherUid || teacherUid, slotId: slot.id },
        { studentUid, reason },
      );
      if (r.ok) {
        toast({ title: "Cancellation Requested", description: "Request sent to teacher." });
        onClose();
      } else {
        toast({ title: "Error", description: "This lesson can no longer be cancelled.", variant: "destructive" });
        onClose();
      }
    } catch (e) {
      console.error("Error requesting cancellation:", e);
      toast({ title: "Error", description: "Could not submit cancellation request.", variant: "destructive" });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={slot !== null} onOpenChange={(o) => !o && !busy && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Request Lesson Cancellation</DialogTitle>
          <DialogDescription>
            {slot ? `Lesson on ${format(slot.date.toDate(), "MMM d")} at ${slot.startTime}.` : ""}
          </DialogDescription>
        </DialogHeader>
        <div className="space-y-1">
          <Label htmlFor="cancel-reason">Reason (Optional)</Label>
          <Textarea id="cancel-reason" value={reason} onChange={(e) => setReason(e.target.value)} />
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={busy}>
            Back
          </Button>
          <Button onClick={submit} disabled={busy}>
            {busy && <Spinner className="h-4 w-4" />}
            Submit Request
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
