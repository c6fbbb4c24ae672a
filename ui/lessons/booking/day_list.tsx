"use client";

// The teacher's slots of one day, each with its state and the actions that state offers.
import { format } from "date-fns";
import { Check, Pencil, Trash2, UserPlus, X } from "lucide-react";
import type { NamedSlot } from "@/data/lessons/slot_doc";
import { Badge } from "@/ui/components/badge";
import { Button } from "@/ui/components/button";
import { cn } from "@/ui/components/cn";

export interface DayListActions {
  onBook: (s: NamedSlot) => void;
  onEdit: (s: NamedSlot) => void;
  onDelete: (s: NamedSlot) => void;
  onCancel: (s: NamedSlot) => void;
  onApprove: (s: NamedSlot) => void;
  onDecline: (s: NamedSlot) => void;
  onConfirmCancellation: (s: NamedSlot) => void;
  onRejectCancellation: (s: NamedSlot) => void;
}

const TINT: Record<string, string> = {
  confirmed: "border-primary/40 bg-primary/10",
  pending_teacher_approval: "border-orange-400 bg-orange-50 dark:bg-orange-950/30",
  pending_student_cancellation: "border-accent bg-accent/30",
  request_declined: "border-destructive/40 bg-destructive/10",
};

function Alert({ title, lines, tone }: { title: string; lines: string[]; tone: string }) {
  return (
    <div role="alert" className={cn("mt-1 rounded border px-2 py-1 text-xs", tone)}>
      <div className="font-semibold">{title}</div>
      {lines.map((l) => (
        <div key={l}>{l}</div>
      ))}
    </div>
  );
}

export function DayList({
  day,
  slots,
  loading,
  busy,
  booking,
  actions,
}: {
  day: Date;
  slots: NamedSlot[];
  loading: boolean;
  busy: boolean;
  booking: boolean;
  actions: DayListActions;
}) {
  return (
    <section className="mt-6" aria-label="Day slots">
      <h3 className="mb-2 font-semibold">{"Slots for " + format(day, "MMMM d, yyyy") + ":"}</h3>
      {loading ? (
        <p className="text-sm text-muted-foreground">Loading slots...</p>
      ) : slots.length === 0 ? (
        <p className="text-sm text-muted-foreground">No slots defined for this date.</p>
      ) : (
        <ul className="space-y-2">
          {slots.map((s) => (
            <li
              key={s.id}
              data-testid="slot-row"
              data-status={s.bookingStatus}
              className={cn("flex items-start justify-between gap-2 rounded-md border p-3", TINT[s.bookingStatus])}
            >
              <div className="min-w-0">
                <div className="font-medium">
                  {s.startTime} - {s.endTime}
                </div>
                <SlotState s={s} />
              </div>
              <div className="flex shrink-0 flex-wrap gap-1">
                <SlotActions s={s} busy={busy} booking={booking} actions={actions} />
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function SlotState({ s }: { s: NamedSlot }) {
  switch (s.bookingStatus) {
    case "confirmed":
      return (
        <div className="text-sm">
          <div>{" Booked by: " + (s.bookedByStudentName || "a student")}</div>
          {s.studentBookingNotes ? (
            <div className="text-muted-foreground">{"Notes: " + s.studentBookingNotes}</div>
          ) : null}
        </div>
      );
    case "pending_teacher_approval":
      return (
        <Alert
          title="Pending Your Approval"
          tone="border-orange-400"
          lines={["Student: " + (s.bookedByStudentName || "Unknown"), "Note: " + (s.studentBookingNotes || "None")]}
        />
      );
    case "pending_student_cancellation":
      return (
        <Alert
          title="Pending Student Cancellation"
          tone="border-accent"
          lines={[
            "Student: " + (s.bookedByStudentName || "Unknown"),
            "Requested: " +
              (s.studentRequestedCancellationAt ? format(s.studentRequestedCancellationAt, "MMM d, p") : "N/A"),
            "Note: " + (s.cancellationRequestByStudentNote || "None"),
          ]}
        />
      );
    case "cancelled_by_teacher":
      return (
        <div className="text-sm text-muted-foreground">
          {"Cancelled by you. Note: " + (s.cancellationByTeacherNote || "N/A")}
        </div>
      );
    case "cancelled_by_student":
      return <div className="text-sm text-muted-foreground">Cancelled by student (confirmed).</div>;
    case "request_declined":
      return (
        <Alert
          title="Request Declined"
          tone="border-destructive/40"
          lines={[
            "For: " + (s.bookedByStudentName || "N/A"),
            "Reason: " + (s.cancellationByTeacherNote || "No reason."),
          ]}
        />
      );
    default:
      return null;
  }
}

function SlotActions({
  s,
  busy,
  booking,
  actions,
}: {
  s: NamedSlot;
  busy: boolean;
  booking: boolean;
  actions: DayListActions;
}) {
  if (!s.isBooked && s.bookingStatus === "available") {
    return (
      <>
        <Button size="sm" variant="outline" disabled={booking} onClick={() => actions.onBook(s)}>
          <UserPlus className="h-4 w-4" /> Book for Student
        </Button>
        <Button size="icon" variant="ghost" aria-label="Edit slot" disabled={busy} onClick={() => actions.onEdit(s)}>
          <Pencil className="h-4 w-4" />
        </Button>
        <Button
          size="icon"
          variant="ghost"
          aria-label="Delete slot"
          disabled={busy}
          onClick={() => actions.onDelete(s)}
        >
          <Trash2 className="h-4 w-4" />
        </Button>
      </>
    );
  }
  switch (s.bookingStatus) {
    case "confirmed":
      return (
        <Button size="sm" variant="outline" disabled={busy} onClick={() => actions.onCancel(s)}>
          <X className="h-4 w-4" /> Cancel Booking
        </Button>
      );
    case "pending_teacher_approval":
      return s.bookedByStudentUid ? (
        <>
          <Button size="sm" disabled={busy} onClick={() => actions.onApprove(s)}>
            <Check className="h-4 w-4" /> Approve
          </Button>
          <Button size="sm" variant="destructive" disabled={busy} onClick={() => actions.onDecline(s)}>
            <X className="h-4 w-4" /> Decline
          </Button>
        </>
      ) : null;
    case "pending_student_cancellation":
      return (
        <>
          <Button size="sm" disabled={busy} onClick={() => actions.onConfirmCancellation(s)}>
            <Check className="h-4 w-4" /> Confirm
          </Button>
          <Button size="sm" variant="outline" disabled={busy} onClick={() => actions.onRejectCancellation(s)}>
            <X className="h-4 w-4" /> Reject
          </Button>
        </>
      );
    case "cancelled_by_teacher":
    case "cancelled_by_student":
      return <Badge variant="secondary">Cancelled</Badge>;
    case "request_declined":
      return <Badge variant="destructive">Declined</Badge>;
    default:
      return null;
  }
}
