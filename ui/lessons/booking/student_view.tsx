"use client";

// The student's half of the booking screen: free days and slots of the linked teacher, the request over one
// or more weeks, credits, and the upcoming lessons with their cancellation requests.
import { endOfDay, format } from "date-fns";
import { CalendarDays, Clock, ListChecks, Ticket } from "lucide-react";
import Link from "next/link";
import { useEffect, useMemo, useState } from "react";
import type { Slot } from "@/data/lessons/slot_doc";
import { subscribeFreeDaySlots, subscribeFreeSlotsFrom, subscribeStudentSlotsFrom } from "@/data/lessons/slot_queries";
import { compareSlots, dayKey, midnight, startHasPassed } from "@/data/lessons/slot_time";
import { subscribeCredits, subscribeLinkedTeacher, teacherName } from "@/data/lessons/student_booking";
import { Badge } from "@/ui/components/badge";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Checkbox } from "@/ui/components/checkbox";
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
import { FullScreenSpinner, Spinner } from "@/ui/components/spinner";
import { Textarea } from "@/ui/components/textarea";
import { EmptyState, useSound } from "@/ui/student/engagement";
import { MarkedCalendar } from "../calendar/marked_calendar";
import { askToCancel, cancelDialogText, submitRequest, type StudentCtx } from "./student_flows";

const UPCOMING = new Set(["confirmed", "pending_teacher_approval", "pending_student_cancellation", "request_declined"]);

function ErrorCard({ text }: { text: string }) {
  return (
    <div role="alert" className="rounded-md border border-destructive p-3 text-sm">
      <div className="font-semibold">Error</div>
      <div>{text}</div>
    </div>
  );
}

export function StudentView({
  uid,
  displayName,
  email,
  creditsApply,
  onRequested,
}: {
  uid: string;
  displayName: string | undefined;
  email: string;
  creditsApply: boolean;
  onRequested: () => Promise<void>;
}) {
  const sound = useSound();
  const [today] = useState(() => midnight(new Date()));
  const [link, setLink] = useState<{ teacherUid: string | null } | null>(null);
  const [linkError, setLinkError] = useState(false);
  const [tName, setTName] = useState("");
  const [balance, setBalance] = useState<number | "error" | null>(null);
  const [freeDays, setFreeDays] = useState<Set<string> | null>(null);
  const [freeDaysError, setFreeDaysError] = useState(false);
  const [day, setDay] = useState<Date | null>(today);
  const [daySlots, setDaySlots] = useState<{ key: string; slots: Slot[] } | null>(null);
  const [daySlotsError, setDaySlotsError] = useState(false);
  const [slotId, setSlotId] = useState("");
  const [multiWeek, setMultiWeek] = useState(false);
  const [weeks, setWeeks] = useState("1");
  const [note, setNote] = useState("");
  const [sending, setSending] = useState(false);
  const [upcoming, setUpcoming] = useState<Slot[]>([]);
  const [upcomingError, setUpcomingError] = useState(false);
  const [cancelling, setCancelling] = useState<Slot | null>(null);

  useEffect(
    () =>
      subscribeLinkedTeacher(
        uid,
        (teacherUid) => setLink({ teacherUid }),
        (error) => {
          console.error("Error checking teacher link:", error);
          setLinkError(true);
        },
      ),
    [uid],
  );
  const teacherUid = link?.teacherUid ?? null;

  useEffect(() => {
    if (!teacherUid) return;
    let live = true;
    void teacherName(teacherUid).then((n) => live && setTName(n));
    return () => {
      live = false;
    };
  }, [teacherUid]);

  useEffect(() => {
    if (!creditsApply) return;
    return subscribeCredits(uid, setBalance, (error) => {
      console.error("Error fetching lesson credits:", error);
      setBalance("error");
    });
  }, [uid, creditsApply]);

  useEffect(() => {
    if (!teacherUid) return;
    return subscribeFreeSlotsFrom(
      teacherUid,
      today,
      (slots) => {
        const now = new Date();
        setFreeDays(new Set(slots.filter((s) => !startHasPassed(s.day, s.startTime, now)).map((s) => dayKey(s.day))));
        setFreeDaysError(false);
      },
      (error) => {
        console.error("Error fetching teacher availability:", error);
        setFreeDaysError(true);
      },
    );
  }, [teacherUid, today]);

  const dayKeyChosen = day ? dayKey(day) : null;
  useEffect(() => {
    if (!teacherUid || !day) return;
    const key = dayKey(day);
    return subscribeFreeDaySlots(
      teacherUid,
      midnight(day),
      (slots) => {
        const now = new Date();
        setDaySlots({ key, slots: slots.filter((s) => !startHasPassed(s.day, s.startTime, now)).sort(compareSlots) });
        setDaySlotsError(false);
        setSlotId("");
      },
      (error) => {
        console.error("Error fetching available slots:", error);
        setDaySlotsError(true);
      },
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [teacherUid, dayKeyChosen]);

  useEffect(() => {
    if (!teacherUid) return;
    return subscribeStudentSlotsFrom(
      teacherUid,
      uid,
      today,
      (slots) => {
        const now = new Date();
        setUpcoming(
          slots
            .filter((s) => UPCOMING.has(s.bookingStatus) && endOfDay(s.day).getTime() >= now.getTime())
            .sort(compareSlots),
        );
        setUpcomingError(false);
      },
      (error) => {
        console.error("Error fetching upcoming lessons:", error);
        setUpcomingError(true);
      },
    );
  }, [teacherUid, uid, today]);

  const slots = useMemo(
    () => (daySlots && daySlots.key === dayKeyChosen ? daySlots.slots : null),
    [daySlots, dayKeyChosen],
  );
  const chosen = slots?.find((s) => s.id === slotId) ?? null;
  const ctx: StudentCtx = { uid, displayName, email, teacherUid, teacherName: tName || "your teacher", creditsApply };

  if (linkError) {
    return (
      <Card>
        <CardHeader>
          <CardTitle>Error</CardTitle>
        </CardHeader>
        <CardContent>Could not verify link to teacher. Booking may be unavailable.</CardContent>
      </Card>
    );
  }
  if (!link || (creditsApply && balance === null)) return <FullScreenSpinner />;
  if (!teacherUid) {
    return (
      <Card>
        <CardHeader>
          <CardTitle>Link Your Account</CardTitle>
          <CardDescription>
            To book lessons, please first link your account to your teacher through the Dashboard.
          </CardDescription>
        </CardHeader>
        <CardContent>
          <Button asChild>
            <Link href="/dashboard">Go to Dashboard</Link>
          </Button>
        </CardContent>
      </Card>
    );
  }

  const send = async () => {
    setSending(true);
    const ok = await submitRequest(ctx, {
      day,
      slot: chosen,
      daySlots: slots ?? [],
      multiWeek,
      weeks: Number(weeks),
      note,
    });
    setSending(false);
    if (ok) {
      sound.play("send");
      void onRequested();
      setDay(today);
      setSlotId("");
      setNote("");
      setMultiWeek(false);
      setWeeks("1");
    }
  };

  return (
    <div className="space-y-6">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <p className="text-muted-foreground">{"Request lessons with " + (tName || "your teacher") + "."}</p>
        {creditsApply ? (
          <Badge variant="outline" className="text-sm" data-testid="credits-badge">
            <Ticket className="mr-1 h-4 w-4" /> Lesson Credits:{" "}
            {balance === "error" ? "Error" : balance === null ? <Spinner className="h-3 w-3" /> : balance}
          </Badge>
        ) : null}
      </div>
      {creditsApply && balance === "error" ? (
        <div role="alert" className="rounded-md border border-destructive p-3 text-sm">
          <div className="font-semibold">Credit Error</div>
          <div>Could not load your lesson credits.</div>
        </div>
      ) : null}
      <div className="grid gap-6 md:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>
              <CalendarDays className="mr-2 inline h-5 w-5" /> Select Date
            </CardTitle>
            <CardDescription>
              Select a date to see available slots. Only dates with availability are enabled.
            </CardDescription>
          </CardHeader>
          <CardContent>
            {freeDaysError ? (
              <ErrorCard text="Could not load teacher's general availability map." />
            ) : !freeDays ? (
              <Spinner />
            ) : (
              <MarkedCalendar
                label="Booking calendar"
                selected={day}
                onSelect={(d) => {
                  setDay(d);
                  setSlotId("");
                }}
                disabled={(d) => d.getTime() < today.getTime() || !freeDays.has(dayKey(d))}
              />
            )}
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>
              <Clock className="mr-2 inline h-5 w-5" /> Select Time & Details
            </CardTitle>
          </CardHeader>
          <CardContent className="grid gap-3">
            <Label htmlFor="slot-choice">Available Time Slots</Label>
            <NativeSelect
              id="slot-choice"
              disabled={!day || !slots || slots.length === 0}
              placeholder={
                !day ? "Select date" : slots && slots.length === 0 ? "No slots on this date" : "Select a time"
              }
              value={slotId}
              onChange={(e) => setSlotId(e.target.value)}
            >
              {(slots ?? []).map((s) => (
                <option key={s.id} value={s.id}>{`${s.startTime} - ${s.endTime}`}</option>
              ))}
            </NativeSelect>
            {daySlotsError ? (
              <p className="text-sm text-destructive">Could not fetch available slots for this day.</p>
            ) : null}
            {day && slots && slots.length === 0 ? (
              <p className="text-sm text-muted-foreground">{`No available slots for ${format(day, "MMM d")}.`}</p>
            ) : null}
            <div className="flex items-center gap-2">
              <Checkbox
                id="multi-week"
                disabled={!chosen}
                checked={multiWeek}
                onCheckedChange={(v) => setMultiWeek(v === true)}
              />
              <Label htmlFor="multi-week">Request multiple weeks?</Label>
            </div>
            {multiWeek ? (
              <div className="grid gap-1">
                <Label htmlFor="weeks">Number of weeks (up to 4)</Label>
                <NativeSelect id="weeks" value={weeks} onChange={(e) => setWeeks(e.target.value)}>
                  <option value="1">This week only</option>
                  <option value="2">2 weeks</option>
                  <option value="3">3 weeks</option>
                  <option value="4">4 weeks</option>
                </NativeSelect>
                <p className="text-xs text-muted-foreground">Requests this slot for consecutive weeks, if available.</p>
              </div>
            ) : null}
            <Label htmlFor="request-note">Notes for Teacher (Optional)</Label>
            <Textarea
              id="request-note"
              rows={3}
              disabled={!chosen}
              placeholder="Anything specific to cover?"
              value={note}
              onChange={(e) => setNote(e.target.value)}
            />
            <Button disabled={!day || !chosen || sending || slots === null} onClick={() => void send()}>
              {sending ? "Submitting..." : "Submit Lesson Request(s)"}
            </Button>
            {creditsApply && typeof balance === "number" && balance <= 0 ? (
              <p className="text-sm text-orange-600">{`Note: Lesson credits are ${balance}. Requests will deduct further.`}</p>
            ) : null}
          </CardContent>
        </Card>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>
            <ListChecks className="mr-2 inline h-5 w-5" /> Your Upcoming Lessons
          </CardTitle>
          <CardDescription>Up to 5 of your next scheduled or requested lessons.</CardDescription>
        </CardHeader>
        <CardContent>
          {upcomingError ? (
            <p className="text-sm text-destructive">Could not fetch your upcoming lessons.</p>
          ) : upcoming.length === 0 ? (
            <EmptyState
              ghost
              title="No lessons booked yet"
              body="Pick an open slot from your teacher's calendar to book your next session — it'll show up here."
            />
          ) : (
            <ul className="space-y-2">
              {upcoming.slice(0, 5).map((s) => (
                <li
                  key={s.id}
                  data-testid="upcoming-lesson"
                  className={
                    "rounded-md border p-3 text-sm" + (s.bookingStatus === "request_declined" ? " opacity-60" : "")
                  }
                >
                  <div className="flex items-center justify-between gap-2">
                    <span className="font-medium">{`${format(s.day, "EEE, MMM d")} @ ${s.startTime}-${s.endTime}`}</span>
                    {s.bookingStatus === "pending_teacher_approval" ? (
                      <Badge variant="outline" className="border-orange-400 text-orange-600">
                        Pending Approval
                      </Badge>
                    ) : null}
                    {s.bookingStatus === "confirmed" ? (
                      <Badge className="bg-green-600 text-white">Confirmed</Badge>
                    ) : null}
                  </div>
                  <div>{"With: " + (tName || "Your Teacher")}</div>
                  {s.studentBookingNotes ? (
                    <div className="truncate text-muted-foreground">{"Notes: " + s.studentBookingNotes}</div>
                  ) : null}
                  {s.bookingStatus === "pending_student_cancellation" ? (
                    <div>{"Cancellation pending. Note: " + (s.cancellationRequestByStudentNote || "None")}</div>
                  ) : null}
                  {s.bookingStatus === "request_declined" ? (
                    <div>{"Request Declined. Reason: " + (s.cancellationByTeacherNote || "N/A")}</div>
                  ) : null}
                  {s.bookingStatus === "confirmed" && !startHasPassed(s.day, s.startTime, new Date()) ? (
                    <Button size="sm" variant="outline" className="mt-2" onClick={() => setCancelling(s)}>
                      {" Request Cancel"}
                    </Button>
                  ) : null}
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      {cancelling ? (
        <CancelRequestDialog
          slot={cancelling}
          onClose={() => setCancelling(null)}
          onSubmit={(reason) => askToCancel(ctx, cancelling, reason)}
        />
      ) : null}
    </div>
  );
}

function CancelRequestDialog({
  slot,
  onClose,
  onSubmit,
}: {
  slot: Slot;
  onClose: () => void;
  onSubmit: (reason: string) => Promise<boolean>;
}) {
  const [reason, setReason] = useState("");
  const [working, setWorking] = useState(false);
  return (
    <Dialog open onOpenChange={(o) => !o && !working && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Request Lesson Cancellation</DialogTitle>
          <DialogDescription>{cancelDialogText(slot)}</DialogDescription>
        </DialogHeader>
        <Label htmlFor="cancel-reason">Reason (Optional)</Label>
        <Textarea
          id="cancel-reason"
          rows={3}
          placeholder="Reason..."
          value={reason}
          onChange={(e) => setReason(e.target.value)}
        />
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={working}>
            Back
          </Button>
          <Button
            disabled={working}
            onClick={async () => {
              setWorking(true);
              const ok = await onSubmit(reason);
              setWorking(false);
              if (ok) onClose();
            }}
          >
            Submit Request
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
