"use client";

// The teacher view's widgets: the Teacher ID, the requests waiting for approval, the latest news and the
// linked students. Each listens to its documents while shown.

import { format } from "date-fns";
import { Copy } from "lucide-react";
import Link from "next/link";
import { useEffect, useRef, useState } from "react";
import {
  listenPendingRequests,
  listenTeacherLinks,
  readProfile,
  type SlotRow,
} from "@/data/dashboard/dashboard_queries";
import { approveBookingRequest, declineBookingRequest } from "@/data/lessons/slot_transitions";
import { listenNews, type NewsEntry } from "@/data/news/news_store";
import { createTeacherId, listenTeacherEntry } from "@/data/teachers/teacher_id";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Spinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { newsSnippet } from "./dashboard_lists";
import { DeclineDialog } from "./decline_dialog";

export interface TeacherSelf {
  uid: string;
  displayName: string | null | undefined;
  email: string | null | undefined;
}

const day = (t: { toDate(): Date } | null | undefined, pattern: string) =>
  t && typeof t.toDate === "function" ? format(t.toDate(), pattern) : "";

export function TeacherIdCard({ teacher }: { teacher: TeacherSelf }) {
  const [teacherId, setTeacherId] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const creating = useRef(false);
  const latest = useRef(teacher);
  useEffect(() => {
    latest.current = teacher;
  });

  // An entry without an ID gets one; a failed write leaves the card without an ID until the entry is seen again.
  useEffect(() => {
    const stop = listenTeacherEntry(
      teacher.uid,
      (entry) => {
        if (entry.teacherId) {
          setTeacherId(entry.teacherId);
          setFailed(false);
          return;
        }
        if (creating.current) return;
        creating.current = true;
        createTeacherId(latest.current)
          .then((id) => {
            setTeacherId(id);
            setFailed(false);
          })
          .catch((e: unknown) => {
            console.error("Error creating Teacher ID:", e);
            setFailed(true);
          })
          .finally(() => {
            creating.current = false;
          });
      },
      (e) => {
        console.error("Error fetching Teacher ID:", e);
        setFailed(true);
      },
    );
    return stop;
  }, [teacher.uid]);

  const copy = async () => {
    if (!teacherId) return;
    try {
      await navigator.clipboard.writeText(teacherId);
      toast({ title: "Copied!" });
    } catch {
      toast({ title: "Copy Failed", variant: "destructive" });
    }
  };

  return (
    <Card id="widget-teacher-id" className="h-full">
      <CardHeader>
        <div className="flex items-center justify-between">
          <CardTitle className="text-xl">Your Teacher ID</CardTitle>
          <Button variant="ghost" size="icon" onClick={copy} disabled={!teacherId} aria-label="Copy Teacher ID">
            <Copy />
          </Button>
        </div>
        <CardDescription>Share this ID with students so they can link to you.</CardDescription>
      </CardHeader>
      <CardContent>
        {!teacherId ? (
          failed ? null : (
            <p className="flex items-center gap-2 text-sm text-muted-foreground">
              <Spinner className="h-4 w-4" />
              Generating ID...
            </p>
          )
        ) : (
          <p
            className="rounded-md bg-muted p-4 text-center font-mono text-2xl font-bold tracking-wider"
            data-testid="teacher-id"
          >
            {teacherId}
          </p>
        )}
      </CardContent>
    </Card>
  );
}

type RequestRow = SlotRow & { studentName: string };

export function RequestedBookingsCard({ teacher }: { teacher: TeacherSelf }) {
  const [rows, setRows] = useState<RequestRow[] | null>(null);
  const [declining, setDeclining] = useState<RequestRow | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let current = true;
    const stop = listenPendingRequests(
      teacher.uid,
      (slots) => {
        void Promise.all(
          slots.map(async (s) => {
            let studentName = "Unknown";
            if (s.bookedByStudentUid) {
              try {
                const p = await readProfile(s.bookedByStudentUid);
                if (typeof p?.displayName === "string" && p.displayName) studentName = p.displayName;
              } catch {
                /* the row keeps "Unknown" */
              }
            }
            return { ...s, studentName };
          }),
        ).then((built) => {
          if (current) setRows(built);
        });
      },
      (e) => {
        console.error("Error fetching requested bookings:", e);
        if (current) setRows([]);
      },
    );
    return () => {
      current = false;
      stop();
    };
  }, [teacher.uid]);

  const actor = { uid: teacher.uid, name: teacher.displayName };
  const approve = async (row: RequestRow) => {
    setBusy(true);
    try {
      const r = await approveBookingRequest(
        { teacherUid: teacher.uid, slotId: row.id },
        { teacher: actor, studentName: row.studentName },
      );
      if (r.ok) toast({ title: "Request Approved", description: `Lesson for ${row.studentName} confirmed.` });
      else
        toast({
          title: "Error",
          description: "This request is no longer waiting for approval.",
          variant: "destructive",
        });
    } catch (e) {
      console.error("Error approving request:", e);
      toast({ title: "Error", description: "Could not approve lesson request.", variant: "destructive" });
    } finally {
      setBusy(false);
    }
  };

  const decline = async (reason: string): Promise<boolean> => {
    if (!declining) return true;
    const row = declining;
    try {
      const r = await declineBookingRequest(
        { teacherUid: teacher.uid, slotId: row.id },
        { teacher: actor, studentName: row.studentName, reason },
      );
      if (!r.ok) {
        toast({
          title: "Error",
          description: "This request is no longer waiting for approval.",
          variant: "destructive",
        });
        setDeclining(null);
        return true;
      }
      toast({
        title: "Request Declined",
        description: `Request from ${row.studentName} declined. ${r.creditRefunded ? "Credit refunded." : ""}`.trim(),
      });
      setDeclining(null);
      return true;
    } catch (e) {
      console.error("Error declining request:", e);
      toast({ title: "Error", description: "Could not decline lesson request.", variant: "destructive" });
      return false;
    }
  };

  return (
    <Card id="widget-requested-bookings" className="h-full">
      <CardHeader>
        <div className="flex items-center justify-between gap-2">
          <CardTitle className="text-xl">Requested Bookings ({rows?.length ?? 0})</CardTitle>
          <Button variant="outline" size="sm" asChild>
            <Link href="/teacher/planner">View Planner</Link>
          </Button>
        </div>
        <CardDescription>Review lesson requests from students.</CardDescription>
      </CardHeader>
      <CardContent className="max-h-[400px] overflow-y-auto">
        {rows === null ? (
          <Spinner className="h-6 w-6" />
        ) : rows.length === 0 ? (
          <p className="text-sm text-muted-foreground">No pending requests.</p>
        ) : (
          <ul className="space-y-3">
            {rows.map((row) => (
              <li key={row.id} className="rounded-md border p-3" data-testid="requested-booking">
                <p className="text-sm font-medium">
                  {row.studentName} - {day(row.date, "MMM d, yyyy")} at {row.startTime}
                </p>
                {row.studentBookingNotes ? (
                  <p className="text-xs text-muted-foreground">Notes: {row.studentBookingNotes}</p>
                ) : null}
                <div className="mt-2 flex gap-2">
                  <Button size="sm" disabled={busy} onClick={() => approve(row)}>
                    Approve
                  </Button>
                  <Button size="sm" variant="destructive" disabled={busy} onClick={() => setDeclining(row)}>
                    Decline
                  </Button>
                </div>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
      <DeclineDialog open={declining !== null} onClose={() => setDeclining(null)} onConfirm={decline} />
    </Card>
  );
}

export function TeacherNewsCard({ teacher }: { teacher: TeacherSelf }) {
  const [items, setItems] = useState<NewsEntry[] | null>(null);
  useEffect(() => {
    const stop = listenNews(teacher.uid, 3, setItems, (e) => {
      console.error("Error fetching news items:", e);
      setItems([]);
    });
    return stop;
  }, [teacher.uid]);

  return (
    <Card id="widget-teacher-news" className="h-full">
      <CardHeader>
        <div className="flex items-center justify-between gap-2">
          <CardTitle className="text-xl">Studio News</CardTitle>
          <Button variant="outline" size="sm" asChild>
            <Link href="/teacher/news">Manage News</Link>
          </Button>
        </div>
        <CardDescription>Latest announcements for your students.</CardDescription>
      </CardHeader>
      <CardContent>
        {items === null ? (
          <Spinner className="h-6 w-6" />
        ) : items.length === 0 ? (
          <p className="text-sm text-muted-foreground">No news items posted yet.</p>
        ) : (
          <ul className="space-y-3">
            {items.map((item) => (
              <li key={item.id} className="border-b pb-2 last:border-0" data-testid="teacher-news-item">
                <p className="font-medium">{item.title}</p>
                <p className="text-xs text-muted-foreground">
                  {item.itemDate ? day(item.itemDate, "MMM d, yyyy") : "Just now"}
                </p>
                <p className="text-sm">{newsSnippet(item.content)}</p>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

interface StudentRow {
  uid: string;
  name: string;
  email: string;
  linkedAt: Date | null;
}

export function LinkedStudentsCard({ teacher }: { teacher: TeacherSelf }) {
  const [rows, setRows] = useState<StudentRow[] | null>(null);
  useEffect(() => {
    let current = true;
    const stop = listenTeacherLinks(
      teacher.uid,
      (links) => {
        void Promise.all(
          links.map(async (link): Promise<StudentRow> => {
            const uid = link.studentUid || link.id;
            let profile: Record<string, unknown> | null = null;
            try {
              profile = await readProfile(uid);
            } catch {
              /* the row shows "N/A" */
            }
            const text = (v: unknown) => (typeof v === "string" && v ? v : "N/A");
            return {
              uid,
              name: text(profile?.displayName),
              email: text(profile?.email),
              linkedAt: link.linkedAt && typeof link.linkedAt.toDate === "function" ? link.linkedAt.toDate() : null,
            };
          }),
        ).then((built) => {
          if (current) setRows(built.sort((a, b) => a.name.localeCompare(b.name)));
        });
      },
      (e) => {
        console.error("Error fetching linked students:", e);
        if (current) setRows([]);
      },
    );
    return () => {
      current = false;
      stop();
    };
  }, [teacher.uid]);

  return (
    <Card id="widget-linked-students">
      <CardHeader>
        <CardTitle className="text-xl">Your Linked Students</CardTitle>
        <CardDescription>View and manage linked students.</CardDescription>
      </CardHeader>
      <CardContent className="max-h-[400px] overflow-y-auto">
        {rows === null ? (
          <Spinner className="h-6 w-6" />
        ) : rows.length === 0 ? (
          <div className="text-sm text-muted-foreground">
            <p>No students linked yet.</p>
            <p>Share your Teacher ID!</p>
          </div>
        ) : (
          <ul className="divide-y">
            {rows.map((s) => (
              <li
                key={s.uid}
                className="flex flex-wrap items-center justify-between gap-2 py-3"
                data-testid="linked-student"
              >
                <div>
                  <p className="font-medium">{s.name}</p>
                  <p className="text-sm text-muted-foreground">{s.email}</p>
                  <p className="text-xs text-muted-foreground">Linked: {s.linkedAt ? format(s.linkedAt, "PP") : ""}</p>
                </div>
                <div className="flex gap-2">
                  <Button variant="outline" size="sm" asChild>
                    <Link href={`/teacher/student-profile?id=${encodeURIComponent(s.uid)}`}>Profile</Link>
                  </Button>
                  <Button variant="outline" size="sm" asChild>
                    <Link href={`/teacher/student-songs?id=${encodeURIComponent(s.uid)}`}>Songs</Link>
                  </Button>
                  <Button variant="outline" size="sm" asChild>
                    <Link href={`/teacher/student-notes?id=${encodeURIComponent(s.uid)}`}>Notes</Link>
                  </Button>
                </div>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}
