"use client";

// The administrator's Admin Activity Log (`/admin/activity`): every user's entries, filtered by acting
// teacher (which overrides the student filter), acting student and action type. The server decides what
// anyone may read; this screen's check only hides it from others.

import { RefreshCw, ShieldAlert } from "lucide-react";
import { useRouter } from "next/navigation";
import { useEffect, useState } from "react";
import { isAdministratorEmail } from "@/data/accounts/administrator";
import { db } from "@/data/backend/db";
import {
  ADMIN_ACTION_TYPES,
  FEED_QUERY_LIMIT,
  HYPHEN_LINE,
  actionTypeTitle,
  actionTypeWords,
  byName,
  indexLinkOf,
  isMissingIndexError,
  userFilterLabel,
  type AdminFilters,
  type FeedEntry,
  type FeedSort,
} from "@/data/activity/feeds";
import { fetchAdminEntries, fetchUsersByRole } from "@/data/activity/feed_queries";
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
const NEEDS_INDEX_LINK =
  "This query needs a new database index. A link to create it has been logged to your browser's developer console. Please click it, wait a few minutes for the index to build, and then refresh this page.";
const NEEDS_INDEX_NO_LINK =
  "This query needs a new database index, but the creation URL could not be found in the error message. Please check the full error object logged in the console and look for a URL to create a composite index.";

type Person = { uid: string; name: string };

/** One fetch: the entries, or the error text (the missing index's link is logged). */
async function loadAdminFeed(
  filters: AdminFilters,
  sort: FeedSort,
): Promise<{ entries: FeedEntry[]; error: string | null }> {
  try {
    return { entries: await fetchAdminEntries(db, filters, sort), error: null };
  } catch (e) {
    console.error("FULL_FIREBASE_ERROR_OBJECT:", e);
    if (!isMissingIndexError(e)) return { entries: [], error: FAILED };
    const link = indexLinkOf(e);
    if (!link) return { entries: [], error: NEEDS_INDEX_NO_LINK };
    console.log(HYPHEN_LINE);
    console.log("Firebase Index Required. Please create the index by visiting the URL below:");
    console.log(link);
    console.log(HYPHEN_LINE);
    return { entries: [], error: NEEDS_INDEX_LINK };
  }
}

export function AdminActivityScreen() {
  const { user, userProfileData, loading } = useAuth();
  const router = useRouter();
  const email = user?.email ?? (typeof userProfileData?.email === "string" ? userProfileData.email : null);
  const isAdmin = !!user && isAdministratorEmail(email);
  const [sort, setSort] = useState<FeedSort>("newest");
  const [teacher, setTeacher] = useState("all");
  const [student, setStudent] = useState("all");
  const [actionType, setActionType] = useState("all");
  const [teachers, setTeachers] = useState<Person[]>([]);
  const [students, setStudents] = useState<Person[]>([]);
  const [listsLoading, setListsLoading] = useState(true);
  // Each fetch is named by what it asks; the list shows "loading" until the answer to the current one arrives.
  const [nonce, setNonce] = useState(0);
  const [result, setResult] = useState<{ key: string; entries: FeedEntry[]; error: string | null } | null>(null);
  const request = isAdmin ? `${sort}|${teacher}|${student}|${actionType}|${nonce}` : null;
  const fetching = request !== null && result?.key !== request;
  const entries = result?.entries ?? [];
  const error = result?.error ?? null;

  useEffect(() => {
    if (loading) return;
    if (!isAdmin) {
      toast({
        title: "Access Denied",
        description: "You do not have permission to view this page.",
        variant: "destructive",
      });
      router.push("/dashboard");
    }
  }, [loading, isAdmin, router]);

  useEffect(() => {
    if (!isAdmin) return;
    let live = true;
    Promise.all([fetchUsersByRole(db, "teacher"), fetchUsersByRole(db, "student")])
      .then(([t, s]) => {
        if (!live) return;
        const named = (list: typeof t) => byName(list.map((u) => ({ uid: u.uid, name: userFilterLabel(u) })));
        setTeachers(named(t));
        setStudents(named(s));
      })
      .catch((e) => {
        if (!live) return;
        console.error("Error fetching filter data for admin:", e);
        toast({ title: "Filter Error", description: "Could not load teacher/student lists for filtering." });
      })
      .finally(() => {
        if (live) setListsLoading(false);
      });
    return () => {
      live = false;
    };
  }, [isAdmin]);

  useEffect(() => {
    if (!request) return;
    let live = true;
    loadAdminFeed({ teacherUid: teacher, studentUid: student, actionType }, sort).then((answer) => {
      if (live) setResult({ key: request, ...answer });
    });
    return () => {
      live = false;
    };
  }, [request, teacher, student, actionType, sort]);

  if (loading) return <FullScreenSpinner />;
  if (!isAdmin) {
    return (
      <div className="flex flex-col items-center gap-3 py-16 text-muted-foreground">
        <ShieldAlert className="h-12 w-12" aria-hidden />
        <p>Access Denied.</p>
      </div>
    );
  }

  return (
    <div className="container mx-auto space-y-6 py-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="font-headline text-3xl font-bold">Admin Activity Log</h1>
          <p className="text-muted-foreground">View all platform activity. Use filters to narrow down results.</p>
        </div>
        <Button variant="outline" onClick={() => setNonce((n) => n + 1)} disabled={fetching || listsLoading}>
          <RefreshCw className={cn(fetching && "animate-spin")} aria-hidden />
          Refresh Logs
        </Button>
      </div>
      <Card>
        <CardHeader>
          <CardTitle className="text-xl">Filters &amp; Sorting</CardTitle>
        </CardHeader>
        <CardContent className="grid gap-4 md:grid-cols-2 lg:grid-cols-4">
          <div className="grid gap-2">
            <Label htmlFor="admin-sort">Sort By</Label>
            <NativeSelect
              id="admin-sort"
              value={sort}
              onChange={(e) => setSort(e.target.value as FeedSort)}
              disabled={fetching}
            >
              <option value="newest">Newest First</option>
              <option value="oldest">Oldest First</option>
            </NativeSelect>
          </div>
          <div className="grid gap-2">
            <Label htmlFor="admin-teacher">Filter by Teacher (Actor)</Label>
            <NativeSelect
              id="admin-teacher"
              value={teacher}
              onChange={(e) => setTeacher(e.target.value)}
              disabled={fetching || listsLoading}
            >
              <option value="all">All Teachers</option>
              {teachers.map((t) => (
                <option key={t.uid} value={t.uid}>
                  {t.name}
                </option>
              ))}
            </NativeSelect>
          </div>
          <div className="grid gap-2">
            <Label htmlFor="admin-student">Filter by Student (Actor)</Label>
            <NativeSelect
              id="admin-student"
              value={student}
              onChange={(e) => setStudent(e.target.value)}
              disabled={fetching || listsLoading || teacher !== "all"}
            >
              <option value="all">All Students</option>
              {students.map((s) => (
                <option key={s.uid} value={s.uid}>
                  {s.name}
                </option>
              ))}
            </NativeSelect>
            {teacher !== "all" ? (
              <p className="text-xs text-muted-foreground">
                Student filter disabled when specific teacher is selected.
              </p>
            ) : null}
          </div>
          <div className="grid gap-2">
            <Label htmlFor="admin-action">Filter by Action Type</Label>
            <NativeSelect
              id="admin-action"
              value={actionType}
              onChange={(e) => setActionType(e.target.value)}
              disabled={fetching}
            >
              <option value="all">All Action Types</option>
              {ADMIN_ACTION_TYPES.map((t) => (
                <option key={t} value={t}>
                  {actionTypeWords(t)}
                </option>
              ))}
            </NativeSelect>
          </div>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle className="text-xl">Log Entries</CardTitle>
          <CardDescription>Showing the latest {FEED_QUERY_LIMIT} activities based on current filters.</CardDescription>
        </CardHeader>
        <CardContent>
          {fetching ? (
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
                <ActivityEntryRow
                  key={e.id}
                  entry={e}
                  role="admin"
                  viewerUid={user!.uid}
                  meta={`Actor: ${e.actorName || "N/A"} (${(e.actorUid ?? "").slice(0, 6)}) • Action: ${actionTypeTitle(e.actionType)}`}
                />
              ))}
            </ul>
          ) : (
            <p className="text-sm text-muted-foreground">No activity found matching your criteria.</p>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
