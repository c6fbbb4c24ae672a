"use client";

// The teacher's half of the booking screen: availability (calendar with markers, block and manual forms, the
// day's slots with their actions), then bulk cancellation and past bookings.
import { CalendarDays, PlusCircle } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { dayMarkers, dotsFor, type DayMarkers } from "@/data/lessons/day_markers";
import type { NamedSlot } from "@/data/lessons/slot_doc";
import {
  subscribeDaySlots,
  subscribeLinkedStudents,
  subscribeSlotsFrom,
  withStudentNames,
  type LinkedStudent,
} from "@/data/lessons/slot_queries";
import { compareSlots, dayKey, midnight } from "@/data/lessons/slot_time";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { cn } from "@/ui/components/cn";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { NativeSelect } from "@/ui/components/native_select";
import { Spinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { MarkedCalendar } from "../calendar/marked_calendar";
import { DayList } from "./day_list";
import { BulkCancelCard, PastBookingsCard } from "./teacher_cards";
import {
  BookForStudentDialog,
  CancelBookingDialog,
  DeclineDialog,
  EditSlotDialog,
  type TeacherDialog,
} from "./teacher_dialogs";
import * as flows from "./teacher_flows";

const BLOCK_DURATIONS = [
  ["30", "30 mins"],
  ["45", "45 mins"],
  ["60", "1 hour"],
  ["90", "90 mins"],
] as const;

function Dots({ markers, day, selected }: { markers: DayMarkers; day: Date; selected: boolean }) {
  const { small, large } = dotsFor(markers, dayKey(day));
  const faded = selected ? "opacity-50" : "";
  return (
    <>
      {small === "slots" ? (
        <span
          data-mark="slots"
          className={cn(
            "absolute bottom-0.5 left-1/2 h-[5px] w-[5px] -translate-x-[calc(50%+6px)] rounded-full bg-muted-foreground/50",
            faded,
          )}
        />
      ) : null}
      {small === "cancellation" ? (
        <span
          data-mark="cancellation"
          className={cn(
            "absolute bottom-0.5 left-1/2 h-[5px] w-[5px] translate-x-[calc(-50%+6px)] rounded-full bg-accent-foreground",
            faded,
          )}
        />
      ) : null}
      {large === "booked" ? (
        <span
          data-mark="booked"
          className={cn("absolute bottom-0 left-1/2 h-[6px] w-[6px] -translate-x-1/2 rounded-full bg-primary", faded)}
        />
      ) : null}
      {large === "approval" ? (
        <span
          data-mark="approval"
          className={cn("absolute top-0 left-1/2 z-10 h-[6px] w-[6px] -translate-x-1/2 rounded-full", faded)}
          style={{ background: "hsl(30 90% 55%)" }}
        />
      ) : null}
    </>
  );
}

export function TeacherView({ teacher }: { teacher: flows.TeacherCtx }) {
  const [today] = useState(() => midnight(new Date()));
  const [selected, setSelected] = useState<Date | null>(today);
  const [markers, setMarkers] = useState<DayMarkers | null>(null);
  const [markersError, setMarkersError] = useState(false);
  const [day, setDay] = useState<{ key: string; slots: NamedSlot[] } | null>(null);
  const [block, setBlock] = useState({ start: "09:00", end: "17:00", duration: "60" });
  const [manual, setManual] = useState({ start: "", end: "" });
  const [addingManual, setAddingManual] = useState(false);
  const [dialog, setDialog] = useState<TeacherDialog>(null);
  const [busy, setBusy] = useState(false);
  const [booking, setBooking] = useState(false);
  const [students, setStudents] = useState<LinkedStudent[]>([]);

  useEffect(
    () =>
      subscribeSlotsFrom(
        teacher.uid,
        today,
        (slots) => {
          setMarkers(dayMarkers(slots));
          setMarkersError(false);
        },
        (error) => {
          console.error("Error fetching calendar highlights:", error);
          setMarkersError(true);
        },
      ),
    [teacher.uid, today],
  );

  useEffect(
    () =>
      subscribeLinkedStudents(teacher.uid, setStudents, (error) =>
        console.error("Error fetching linked students:", error),
      ),
    [teacher.uid],
  );

  const selectedKey = selected ? dayKey(selected) : null;
  useEffect(() => {
    if (!selected) return;
    const key = dayKey(selected);
    let generation = 0;
    return subscribeDaySlots(
      teacher.uid,
      midnight(selected),
      (slots) => {
        const mine = ++generation;
        void withStudentNames(slots).then((named) => {
          if (mine === generation) setDay({ key, slots: named.sort(compareSlots) });
        });
      },
      (error) => {
        console.error("Error fetching availability slots:", error);
        toast({
          title: "Error",
          description: "Could not load availability slots for this day. Please try refreshing or select another date.",
          variant: "destructive",
        });
      },
    );
    // The key names the day; the Date object may change identity.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [teacher.uid, selectedKey]);

  const daySlots = useMemo(() => (day && day.key === selectedKey ? day.slots : null), [day, selectedKey]);
  const dayLoading = !!selected && daySlots === null;

  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="space-y-6">
      <p className="text-muted-foreground">Set your availability and manage student bookings.</p>
      <Card>
        <CardHeader>
          <CardTitle>
            <CalendarDays className="mr-2 inline h-5 w-5" /> Manage Your Availability
          </CardTitle>
          <CardDescription>
            Define blocks of time you are available. Days with slots: light dot, booked/pending: primary dot, student
            cancel request: accent dot, YOUR approval needed: orange dot.
          </CardDescription>
        </CardHeader>
        <CardContent>
          <div className="grid gap-6 md:grid-cols-2">
            <div>
              <Label className="mb-2 block">Select Date to Manage</Label>
              {markersError ? (
                <div role="alert" className="rounded-md border border-destructive p-3 text-sm">
                  <div className="font-semibold">Error</div>
                  <div>Could not load calendar highlights. Please try refreshing.</div>
                </div>
              ) : !markers ? (
                <Spinner />
              ) : (
                <MarkedCalendar
                  label="Availability calendar"
                  selected={selected}
                  onSelect={setSelected}
                  disabled={(d) => d.getTime() < today.getTime()}
                  mark={(d, isSelected) => <Dots markers={markers} day={d} selected={isSelected} />}
                />
              )}
            </div>
            <div className="space-y-4">
              <h3 className="font-semibold">Add Availability Block</h3>
              <div className="grid grid-cols-2 gap-3">
                <div>
                  <Label htmlFor="block-start">Block Start Time</Label>
                  <Input
                    id="block-start"
                    type="time"
                    value={block.start}
                    onChange={(e) => setBlock({ ...block, start: e.target.value })}
                  />
                </div>
                <div>
                  <Label htmlFor="block-end">Block End Time</Label>
                  <Input
                    id="block-end"
                    type="time"
                    value={block.end}
                    onChange={(e) => setBlock({ ...block, end: e.target.value })}
                  />
                </div>
              </div>
              <div>
                <Label htmlFor="block-duration">Slot Duration</Label>
                <NativeSelect
                  id="block-duration"
                  placeholder="Select duration"
                  value={block.duration}
                  onChange={(e) => setBlock({ ...block, duration: e.target.value })}
                >
                  {BLOCK_DURATIONS.map(([v, l]) => (
                    <option key={v} value={v}>
                      {l}
                    </option>
                  ))}
                </NativeSelect>
              </div>
              <Button
                disabled={dayLoading || !selected}
                onClick={() =>
                  void flows.addBlock(teacher, selected, block.start, block.end, block.duration, daySlots ?? [])
                }
              >
                <PlusCircle className="h-4 w-4" /> Add Block
              </Button>
              <hr />
              <h3 className="font-semibold">Add Single Manual Slot</h3>
              <div className="grid grid-cols-2 gap-3">
                <div>
                  <Label htmlFor="manual-start">Start Time</Label>
                  <Input
                    id="manual-start"
                    type="time"
                    value={manual.start}
                    onChange={(e) => setManual({ ...manual, start: e.target.value })}
                  />
                </div>
                <div>
                  <Label htmlFor="manual-end">End Time</Label>
                  <Input
                    id="manual-end"
                    type="time"
                    value={manual.end}
                    onChange={(e) => setManual({ ...manual, end: e.target.value })}
                  />
                </div>
              </div>
              <Button
                variant="outline"
                disabled={addingManual || !selected || !manual.start || !manual.end}
                onClick={async () => {
                  setAddingManual(true);
                  if (await flows.addManualSlot(teacher, selected, manual.start, manual.end))
                    setManual({ start: "", end: "" });
                  setAddingManual(false);
                }}
              >
                <PlusCircle className="h-4 w-4" /> Add Manual Slot
              </Button>
              <p className="text-xs text-muted-foreground">This will add a slot regardless of overlaps.</p>
            </div>
          </div>
          {selected ? (
            <DayList
              day={selected}
              slots={daySlots ?? []}
              loading={dayLoading}
              busy={busy}
              booking={booking}
              actions={{
                onBook: (slot) => setDialog({ kind: "book", slot }),
                onEdit: (slot) => setDialog({ kind: "edit", slot }),
                onDelete: (slot) => void run(() => flows.deleteSlot(teacher, slot)),
                onCancel: (slot) => setDialog({ kind: "cancel", slot }),
                onApprove: (slot) => void run(() => flows.approve(teacher, slot)),
                onDecline: (slot) => setDialog({ kind: "decline", slot }),
                onConfirmCancellation: (slot) => void run(() => flows.answerCancellation(teacher, slot, true)),
                onRejectCancellation: (slot) => void run(() => flows.answerCancellation(teacher, slot, false)),
              }}
            />
          ) : null}
        </CardContent>
      </Card>
      <BulkCancelCard
        students={students}
        onCancelAll={(uid, name) => flows.cancelAllFuture(teacher, uid, name, today)}
      />
      <PastBookingsCard teacherUid={teacher.uid} students={students} today={today} />
      {dialog?.kind === "edit" ? (
        <EditSlotDialog
          slot={dialog.slot}
          onClose={() => setDialog(null)}
          onSave={async (start, minutes) => {
            setBusy(true);
            const ok = await flows.saveEditedSlot(teacher, dialog.slot, start, minutes, daySlots ?? []);
            setBusy(false);
            return ok;
          }}
        />
      ) : null}
      {dialog?.kind === "cancel" ? (
        <CancelBookingDialog
          slot={dialog.slot}
          onClose={() => setDialog(null)}
          onConfirm={async (note) => {
            setBusy(true);
            const ok = await flows.cancelBooking(teacher, dialog.slot, note);
            setBusy(false);
            return ok;
          }}
        />
      ) : null}
      {dialog?.kind === "decline" ? (
        <DeclineDialog
          slot={dialog.slot}
          onClose={() => setDialog(null)}
          onConfirm={async (reason) => {
            setBusy(true);
            const ok = await flows.decline(teacher, dialog.slot, reason);
            setBusy(false);
            return ok;
          }}
        />
      ) : null}
      {dialog?.kind === "book" ? (
        <BookForStudentDialog
          slot={dialog.slot}
          students={students}
          onClose={() => setDialog(null)}
          onConfirm={async (studentUid, note) => {
            setBooking(true);
            const ok = await flows.bookSlotForStudent(teacher, dialog.slot, studentUid, note);
            setBooking(false);
            return ok;
          }}
        />
      ) : null}
    </div>
  );
}
