"use client";

// The teacher's cards below availability: cancel all future bookings of one student, and one student's past bookings.
import { format } from "date-fns";
import { History, Users } from "lucide-react";
import { useEffect, useState } from "react";
import type { Slot } from "@/data/lessons/slot_doc";
import { subscribePastBookings, type LinkedStudent } from "@/data/lessons/slot_queries";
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
import { Label } from "@/ui/components/label";
import { NativeSelect } from "@/ui/components/native_select";

export function BulkCancelCard({
  students,
  onCancelAll,
}: {
  students: LinkedStudent[];
  onCancelAll: (studentUid: string | null, name: string) => Promise<boolean>;
}) {
  const [student, setStudent] = useState("");
  const [asking, setAsking] = useState(false);
  const [running, setRunning] = useState(false);
  const name = students.find((s) => s.uid === student)?.name ?? "";
  return (
    <Card>
      <CardHeader>
        <CardTitle>
          <Users className="mr-2 inline h-5 w-5" /> Bulk Booking Management
        </CardTitle>
        <CardDescription>Perform bulk actions on student bookings.</CardDescription>
      </CardHeader>
      <CardContent className="grid gap-3">
        <Label htmlFor="bulk-student">Select Student to Cancel All Future Bookings</Label>
        <NativeSelect
          id="bulk-student"
          disabled={running}
          placeholder={students.length ? "Select a student..." : "No students linked"}
          value={student}
          onChange={(e) => setStudent(e.target.value)}
        >
          {students.map((s) => (
            <option key={s.uid} value={s.uid}>
              {s.name}
            </option>
          ))}
        </NativeSelect>
        <Button variant="destructive" disabled={running} onClick={() => setAsking(true)}>
          Cancel All Future Bookings for Selected Student
        </Button>
        <Dialog open={asking} onOpenChange={setAsking}>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>Are you absolutely sure?</DialogTitle>
              <DialogDescription>
                {`This action will cancel all confirmed, pending teacher approval, and pending student cancellation bookings for ${name || "the selected student"} from today onwards. This action cannot be undone. Credits will be refunded if packages are enabled for the student.`}
              </DialogDescription>
            </DialogHeader>
            <DialogFooter>
              <Button variant="outline" onClick={() => setAsking(false)}>
                No, keep bookings
              </Button>
              <Button
                variant="destructive"
                onClick={async () => {
                  setAsking(false);
                  setRunning(true);
                  const clear = await onCancelAll(student || null, name);
                  setRunning(false);
                  if (clear) setStudent("");
                }}
              >
                Yes, cancel all bookings
              </Button>
            </DialogFooter>
          </DialogContent>
        </Dialog>
      </CardContent>
    </Card>
  );
}

export function PastBookingsCard({
  teacherUid,
  students,
  today,
}: {
  teacherUid: string;
  students: LinkedStudent[];
  today: Date;
}) {
  const [student, setStudent] = useState("");
  const [state, setState] = useState<{ for: string; slots: Slot[]; error: boolean } | null>(null);
  useEffect(() => {
    if (!student) return;
    return subscribePastBookings(
      teacherUid,
      student,
      today,
      (slots) => setState({ for: student, slots, error: false }),
      (error) => {
        console.error("Error fetching past bookings:", error);
        setState({ for: student, slots: [], error: true });
      },
    );
  }, [teacherUid, student, today]);
  const current = state && state.for === student ? state : null;
  return (
    <Card>
      <CardHeader>
        <CardTitle>
          <History className="mr-2 inline h-5 w-5" /> Past Bookings by Student
        </CardTitle>
        <CardDescription>Filter to see past bookings for a specific student.</CardDescription>
      </CardHeader>
      <CardContent className="grid gap-3">
        <Label htmlFor="past-student">Select Student</Label>
        <NativeSelect
          id="past-student"
          placeholder="Select a student"
          value={student}
          onChange={(e) => setStudent(e.target.value)}
        >
          {students.length === 0 ? (
            <option disabled value="none">
              No students linked.
            </option>
          ) : null}
          {students.map((s) => (
            <option key={s.uid} value={s.uid}>
              {s.name}
            </option>
          ))}
        </NativeSelect>
        {!student ? (
          <p className="text-sm text-muted-foreground">Select a student to view their past bookings.</p>
        ) : !current ? (
          <p className="text-sm text-muted-foreground">Loading past bookings...</p>
        ) : current.error ? (
          <p className="text-sm text-destructive">Could not load past bookings for this student.</p>
        ) : current.slots.length === 0 ? (
          <p className="text-sm text-muted-foreground">No past bookings found for this student.</p>
        ) : (
          <ul className="space-y-2">
            {current.slots.map((s) => (
              <li key={s.id} className="rounded-md border p-2 text-sm">
                <div className="flex items-center justify-between gap-2">
                  <span>{`${format(s.day, "MMMM d, yyyy")}: ${s.startTime} - ${s.endTime}`}</span>
                  <Badge
                    variant={s.bookingStatus === "confirmed" ? "default" : "destructive"}
                    className={s.bookingStatus === "confirmed" ? "bg-green-600 text-white" : undefined}
                  >
                    {s.bookingStatus.replace(/_/g, " ")}
                  </Badge>
                </div>
                {s.studentBookingNotes ? (
                  <div className="text-muted-foreground">{"Student Notes: " + s.studentBookingNotes}</div>
                ) : null}
                {s.bookingStatus === "cancelled_by_teacher" || s.bookingStatus === "request_declined" ? (
                  <div className="text-muted-foreground">
                    {"Teacher Note: " + (s.cancellationByTeacherNote || "N/A")}
                  </div>
                ) : null}
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}
