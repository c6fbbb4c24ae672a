"use client";

// The Lesson Planner (`/teacher/planner`): the teacher's confirmed lessons of a day, a week (Monday to Sunday)
// or a month, optionally of one student, live and read-only.
import { format } from "date-fns";
import { useRouter } from "next/navigation";
import { useEffect, useMemo, useState } from "react";
import { plannerRange, type PlannerMode } from "@/data/lessons/planner_range";
import type { NamedSlot } from "@/data/lessons/slot_doc";
import {
  subscribeConfirmedLessons,
  subscribeLinkedStudents,
  withStudentNames,
  type LinkedStudent,
} from "@/data/lessons/slot_queries";
import { dayKey, midnight } from "@/data/lessons/slot_time";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { NativeSelect } from "@/ui/components/native_select";
import { FullScreenSpinner, Spinner } from "@/ui/components/spinner";
import { Tabs, TabsList, TabsTrigger } from "@/ui/components/tabs";
import { useAuth } from "@/ui/identity";
import { MarkedCalendar } from "../calendar/marked_calendar";
import { plannerDescription, plannerEmpty } from "./planner_text";

const ALL = "all";

export function PlannerScreen() {
  const { user, userProfileData, loading } = useAuth();
  const router = useRouter();
  const role = userProfileData?.role;
  useEffect(() => {
    if (!loading && userProfileData && role !== "teacher") router.replace("/dashboard");
  }, [loading, userProfileData, role, router]);
  if (loading || !user) return <FullScreenSpinner />;
  if (userProfileData && role !== "teacher")
    return <p className="p-6">Access Denied. This page is for teachers only.</p>;
  if (!userProfileData) return <FullScreenSpinner />;
  return <Planner teacherUid={user.uid} />;
}

function Planner({ teacherUid }: { teacherUid: string }) {
  const [mode, setMode] = useState<PlannerMode>("daily");
  const [date, setDate] = useState<Date | null>(() => midnight(new Date()));
  const [picking, setPicking] = useState(false);
  const [student, setStudent] = useState(ALL);
  const [students, setStudents] = useState<LinkedStudent[] | null>(null);
  const [studentsError, setStudentsError] = useState(false);
  const [lessons, setLessons] = useState<{ key: string; list: NamedSlot[] } | null>(null);
  const [lessonsError, setLessonsError] = useState(false);

  useEffect(
    () =>
      subscribeLinkedStudents(
        teacherUid,
        (list) => {
          setStudents(list);
          setStudentsError(false);
        },
        (error) => {
          console.error("Error fetching linked students:", error);
          setStudentsError(true);
          setStudents([]);
        },
      ),
    [teacherUid],
  );

  const queryKey = date ? `${mode}|${dayKey(date)}|${student}` : null;
  useEffect(() => {
    if (!date || !queryKey) return;
    let generation = 0;
    return subscribeConfirmedLessons(
      teacherUid,
      plannerRange(mode, date),
      student === ALL ? null : student,
      (slots) => {
        const mine = ++generation;
        void withStudentNames(slots).then((named) => {
          if (mine === generation) {
            setLessons({ key: queryKey, list: named });
            setLessonsError(false);
          }
        });
      },
      (error) => {
        console.error("Error fetching planner bookings:", error);
        setLessonsError(true);
      },
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [teacherUid, queryKey]);

  const list = useMemo(() => (lessons && lessons.key === queryKey ? lessons.list : null), [lessons, queryKey]);
  const loadingLessons = !!date && list === null && !lessonsError;
  const studentName = student === ALL ? null : (students?.find((s) => s.uid === student)?.name ?? null);

  return (
    <div className="container mx-auto space-y-6 p-4 md:p-6">
      <div>
        <h1 className="text-3xl font-bold">Lesson Planner</h1>
        <p className="text-muted-foreground">View your confirmed lesson bookings by day, week, or month.</p>
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Confirmed Bookings</CardTitle>
          <CardDescription>{plannerDescription(mode, date)}</CardDescription>
          {studentName ? <CardDescription>{"Filtered for: " + studentName}</CardDescription> : null}
        </CardHeader>
        <CardContent className="space-y-4">
          <div className="flex flex-wrap items-center gap-3">
            <Tabs
              value={mode}
              onValueChange={(v) => {
                setMode(v as PlannerMode);
                if (v === "daily" && !date) setDate(midnight(new Date()));
              }}
            >
              <TabsList>
                <TabsTrigger value="daily">Daily</TabsTrigger>
                <TabsTrigger value="weekly">Weekly</TabsTrigger>
                <TabsTrigger value="monthly">Monthly</TabsTrigger>
              </TabsList>
            </Tabs>
            <NativeSelect
              aria-label="Student filter"
              className="w-56"
              disabled={students === null || loadingLessons}
              placeholder="Filter by student..."
              value={student}
              onChange={(e) => setStudent(e.target.value)}
            >
              <option value={ALL}>All Students</option>
              {students && students.length === 0 ? (
                <option disabled value="none">
                  No students linked.
                </option>
              ) : null}
              {(students ?? []).map((s) => (
                <option key={s.uid} value={s.uid}>
                  {s.name}
                </option>
              ))}
            </NativeSelect>
            {mode === "daily" ? (
              <Button variant="outline" onClick={() => setPicking((p) => !p)}>
                {date ? format(date, "PPP") : "Pick a date"}
              </Button>
            ) : null}
          </div>
          {mode === "daily" && picking ? (
            <MarkedCalendar
              label="Planner date"
              selected={date}
              onSelect={(d) => {
                setDate(d);
                setPicking(false);
              }}
            />
          ) : null}
          {studentsError && student !== ALL ? (
            <div role="alert" className="rounded-md border border-destructive p-3 text-sm">
              <div className="font-semibold">Student Filter Error</div>
              <div>Could not load your linked students list.</div>
            </div>
          ) : null}
          {lessonsError ? (
            <div role="alert" className="rounded-md border border-destructive p-3 text-sm">
              <div className="font-semibold">Error</div>
              <div>Could not load upcoming bookings.</div>
            </div>
          ) : loadingLessons ? (
            <Spinner />
          ) : !list || list.length === 0 ? (
            <p className="text-sm text-muted-foreground">{plannerEmpty(mode, date, studentName)}</p>
          ) : (
            <ul className="space-y-2">
              {list.map((s) => (
                <li key={s.id} data-testid="planner-lesson" className="rounded-md border p-3 text-sm">
                  <div className="font-medium">
                    {(mode === "daily" ? "" : format(s.day, "EEE, MMM d") + " - ") + `${s.startTime} - ${s.endTime}`}
                  </div>
                  <div>{"Student: " + (s.bookedByStudentName || "Unknown")}</div>
                  {s.studentBookingNotes ? (
                    <div className="text-muted-foreground">{"Notes: " + s.studentBookingNotes}</div>
                  ) : null}
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
