"use client";

// The teacher's Activity Log (`/teacher/activity`): the teacher's own entries and those naming the teacher,
// fetched on demand, sorted and narrowed to one linked student.

import { RefreshCw } from "lucide-react";
import { useRouter } from "next/navigation";
import { useEffect, useState } from "react";
import { db } from "@/data/backend/db";
import {
  HYPHEN_LINE,
  TEACHER_FEED_SHOWN,
  byName,
  indexLinkOf,
  isMissingIndexError,
  linkedStudentName,
  teacherFeed,
  type FeedEntry,
  type FeedSort,
} from "@/data/activity/feeds";
import { fetchTeacherEntries, listenTeacherLinks, readDisplayName } from "@/data/activity/feed_queries";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Label } from "@/ui/components/label";
import { NativeSelect } from "@/ui/components/native_select";
import { FullScreenSpinner, Spinner } from "@/ui/components/spinner";
import { cn } from "@/ui/components/cn";
import { toast } from "@/ui/frame";
import { useAuth } from "@/ui/identity";
import { ActivityEntryRow } from "./activity_entry_row";

const FAILED = "Failed to load activity logs. Please try again.";
const NEEDS_INDEX =
  "This query requires a new database index. A link to create it has been logged to your browser's developer console. Please check there, create the index, wait a few minutes, and then refresh this page.";

/** One fetch: the entries to show, or the error text (the missing index's link is logged). */
async function loadTeacherFeed(
  uid: string,
  sort: FeedSort,
  student: string,
): Promise<{ entries: FeedEntry[]; error: string | null }> {
  try {
    const { targeted, own } = await fetchTeacherEntries(db, uid, sort);
    return { entries: teacherFeed(targeted, own, student, sort), error: null };
  } catch (e) {
    console.error("Error fetching activity logs:", e);
    if (!isMissingIndexError(e)) return { entries: [], error: FAILED };
    const link = indexLinkOf(e);
    if (link) {
      console.log(HYPHEN_LINE);
      console.log("Missing Firestore index. Please create the index by visiting the URL below:");
      console.log(link);
      console.log(HYPHEN_LINE);
    }
    return { entries: [], error: NEEDS_INDEX };
  }
}

export function TeacherActivityScreen() {
  const { user, userProfileData, loading } = useAuth();
  const router = useRouter();
  const uid = user?.uid ?? null;
  const isTeacher = userProfileData?.role === "teacher";
  const [sort, setSort] = useState<FeedSort>("newest");
  const [student, setStudent] = useState("all");
  const [linksLoaded, setLinksLoaded] = useState(false);
  const [students, setStudents] = useState<{ uid: string; name: string }[]>([]);
  const [studentsLoading, setStudentsLoading] = useState(true);
  const [studentsError, setStudentsError] = useState<string | null>(null);
  const [linksError, setLinksError] = useState<string | null>(null);
  // Each fetch is named by what it asks; the list shows "loading" until the answer to the current one arrives.
  const [nonce, setNonce] = useState(0);
  const [result, setResult] = useState<{ key: string; entries: FeedEntry[]; error: string | null } | null>(null);
  const request = linksLoaded && isTeacher && uid ? `${uid}|${sort}|${student}|${nonce}` : null;
  const fetching = request !== null && result?.key !== request;
  const entries = result?.entries ?? [];
  const error = result ? result.error : linksError;

  useEffect(() => {
    if (loading || !user) return;
    if (!isTeacher) {
      toast({
        title: "Access Denied",
        description: "You must be a teacher to view this page.",
        variant: "destructive",
      });
      router.push("/dashboard");
    }
  }, [loading, user, isTeacher, router]);

  // The links: one listener marks them loaded, the other builds the filter list.
  useEffect(() => {
    if (!uid || !isTeacher) return;
    const stopLoaded = listenTeacherLinks(
      db,
      uid,
      () => setLinksLoaded(true),
      (e) => {
        console.error("Error fetching linked students:", e);
        setLinksError("Could not fetch linked student data to filter activities.");
        setLinksLoaded(true);
      },
    );
    let latest = 0;
    const stopList = listenTeacherLinks(
      db,
      uid,
      (links) => {
        const mine = ++latest;
        setStudentsLoading(true);
        Promise.all(
          links.map(async (l) => ({
            uid: l.studentUid,
            name: linkedStudentName(
              l.studentUid,
              l.studentName,
              l.studentName ? "" : await readDisplayName(db, l.studentUid),
            ),
          })),
        ).then((list) => {
          if (mine !== latest) return;
          setStudents(byName(list));
          setStudentsError(null);
          setStudentsLoading(false);
        });
      },
      (e) => {
        console.error("Error fetching students for filter:", e);
        setStudentsError("Could not load student list for filtering.");
        setStudentsLoading(false);
      },
    );
    return () => {
      stopLoaded();
      stopList();
    };
  }, [uid, isTeacher]);

  useEffect(() => {
    if (!request || !uid) return;
    let live = true;
    loadTeacherFeed(uid, sort, student).then((answer) => {
      if (live) setResult({ key: request, ...answer });
    });
    return () => {
      live = false;
    };
  }, [request, uid, sort, student]);

  if (loading || !user || !isTeacher) return <FullScreenSpinner />;

  const busy = fetching || !linksLoaded || (student !== "all" && studentsLoading);
  return (
    <div className="container mx-auto space-y-6 py-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="font-headline text-3xl font-bold">Activity Log</h1>
          <p className="text-muted-foreground">Recent actions by you and your linked students.</p>
        </div>
        <Button variant="outline" onClick={() => setNonce((n) => n + 1)} disabled={fetching || studentsLoading}>
          <RefreshCw className={cn(fetching && "animate-spin")} aria-hidden />
          Refresh Logs
        </Button>
      </div>
      <Card>
        <CardHeader>
          <CardTitle className="text-xl">Filters &amp; Sorting</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-4 md:grid-cols-2">
          <div className="grid gap-2">
            <Label htmlFor="activity-sort">Sort By</Label>
            <NativeSelect
              id="activity-sort"
              value={sort}
              onChange={(e) => setSort(e.target.value as FeedSort)}
              disabled={fetching}
            >
              <option value="newest">Newest First</option>
              <option value="oldest">Oldest First</option>
            </NativeSelect>
          </div>
          <div className="grid gap-2">
            <Label htmlFor="activity-student">Filter by Student</Label>
            {studentsLoading ? (
              <Spinner className="h-5 w-5" label="Loading students" />
            ) : students.length === 0 && !studentsError ? (
              <p className="text-sm text-muted-foreground">No students linked.</p>
            ) : (
              <NativeSelect
                id="activity-student"
                value={student}
                onChange={(e) => setStudent(e.target.value)}
                disabled={fetching || studentsLoading}
              >
                <option value="all">All Linked Students</option>
                {students.map((s) => (
                  <option key={s.uid} value={s.uid}>
                    {s.name}
                  </option>
                ))}
              </NativeSelect>
            )}
            {studentsError ? <p className="text-sm text-destructive">{studentsError}</p> : null}
          </div>
          <p className="text-sm text-muted-foreground md:col-span-2">
            More advanced filtering options (e.g., by action type) coming soon.
          </p>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle className="text-xl">Log Entries</CardTitle>
          <CardDescription>
            Showing the latest {TEACHER_FEED_SHOWN} relevant activities. More functionality like pagination coming soon.
          </CardDescription>
        </CardHeader>
        <CardContent>
          {busy ? (
            <div className="flex items-center justify-center gap-2 py-8 text-muted-foreground">
              <Spinner className="h-5 w-5" />
              Loading activities...
            </div>
          ) : error ? (
            <p className="whitespace-pre-wrap text-sm text-destructive" role="alert">
              {error}
            </p>
          ) : entries.length > 0 ? (
            <ul className="space-y-3">
              {entries.map((e) => (
                <ActivityEntryRow key={e.id} entry={e} role="teacher" viewerUid={uid!} meta={`By: ${e.actorName}`} />
              ))}
            </ul>
          ) : (
            <p className="text-sm text-muted-foreground">No relevant activity found for the current filters.</p>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
