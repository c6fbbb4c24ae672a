"use client";

// `/teacher/students`: the teacher's linked students, live, searchable, with a way into each student's
// profile, songs and notes.

import { format } from "date-fns";
import { FileText, Music, Search, User } from "lucide-react";
import Link from "next/link";
import { useRouter } from "next/navigation";
import { useEffect, useMemo, useState } from "react";
import { listenTeacherLinks, readProfile } from "@/data/dashboard/dashboard_queries";
import { Button } from "@/ui/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { Input } from "@/ui/components/input";
import { PageSpinner, Spinner } from "@/ui/components/spinner";
import { useAuth } from "@/ui/identity";
import { filterRoster, needsProfile, rosterRow, sortRoster, type RosterRow } from "./roster";

const LOAD_ERROR = "Could not fetch linked students. Please try again later.";

export function StudentsScreen() {
  const { user, userProfileData, loading } = useAuth();
  const router = useRouter();
  const uid = user?.uid;
  const isTeacher = userProfileData?.role === "teacher";
  const [roster, setRoster] = useState<{ uid: string; rows: RosterRow[] } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [search, setSearch] = useState("");

  useEffect(() => {
    if (!loading && user && !isTeacher) router.push("/dashboard");
  }, [loading, user, isTeacher, router]);

  useEffect(() => {
    if (!uid || !isTeacher) return;
    let current = true;
    const stop = listenTeacherLinks(
      uid,
      (links) => {
        const now = new Date();
        void Promise.all(
          links.map(async (link) => {
            const studentUid = link.studentUid || link.id;
            let profile: Record<string, unknown> | null = null;
            if (needsProfile(link)) {
              try {
                profile = await readProfile(studentUid);
              } catch (e) {
                console.warn("Could not fetch student details for linked student list", e);
              }
            }
            return rosterRow(studentUid, link, profile, now);
          }),
        ).then((rows) => {
          if (!current) return;
          setError(null);
          setRoster({ uid, rows: sortRoster(rows) });
        });
      },
      (e) => {
        console.error("Error fetching linked students:", e);
        if (!current) return;
        setError(LOAD_ERROR);
        setRoster({ uid, rows: [] });
      },
    );
    return () => {
      current = false;
      stop();
    };
  }, [uid, isTeacher]);

  const rows = useMemo(() => (roster && roster.uid === uid ? roster.rows : null), [roster, uid]);
  const shown = useMemo(() => filterRoster(rows ?? [], search), [rows, search]);

  if (loading || (user && !userProfileData)) return <PageSpinner />;
  if (!isTeacher)
    return <p className="py-16 text-center text-muted-foreground">Access Denied. This page is for teachers only.</p>;

  const listLoading = rows === null && !error;
  return (
    <div className="space-y-6">
      <div>
        <h1 className="font-headline text-3xl font-bold">My Students</h1>
        <p className="text-muted-foreground">Manage your linked students and their progress.</p>
      </div>
      <div className="relative max-w-md">
        <Search className="absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" aria-hidden />
        <Input
          className="pl-9"
          placeholder="Search students by name or email..."
          aria-label="Search students"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      <Card>
        <CardHeader>
          <CardTitle className="text-xl">Linked Students ({shown.length})</CardTitle>
          <CardDescription>
            View and manage the song progress, notes, and profiles of students linked to your account.
          </CardDescription>
        </CardHeader>
        <CardContent>
          {listLoading ? (
            <p className="flex items-center gap-2 text-muted-foreground">
              <Spinner className="h-5 w-5" /> Loading students...
            </p>
          ) : error ? (
            <p className="text-destructive">{error}</p>
          ) : shown.length > 0 ? (
            <ul className="divide-y">
              {shown.map((s) => (
                <li
                  key={s.id}
                  className="flex flex-wrap items-center justify-between gap-3 py-4"
                  data-testid="student-row"
                >
                  <div>
                    <p className="font-medium">{s.name}</p>
                    <p className="text-sm text-muted-foreground">{s.email}</p>
                    <p className="text-xs text-muted-foreground">Linked: {format(s.linkedAt, "PP")}</p>
                  </div>
                  <div className="flex flex-wrap gap-2">
                    <Button variant="outline" size="sm" asChild>
                      <Link href={`/teacher/student-profile?id=${encodeURIComponent(s.id)}`}>
                        <User aria-hidden /> View Profile
                      </Link>
                    </Button>
                    <Button variant="outline" size="sm" asChild>
                      <Link href={`/teacher/student-songs?id=${encodeURIComponent(s.id)}`}>
                        <Music aria-hidden /> Manage Songs
                      </Link>
                    </Button>
                    <Button variant="outline" size="sm" asChild>
                      <Link href={`/teacher/student-notes?id=${encodeURIComponent(s.id)}`}>
                        <FileText aria-hidden /> Manage Notes
                      </Link>
                    </Button>
                  </div>
                </li>
              ))}
            </ul>
          ) : search ? (
            <div className="py-6 text-center">
              <p>No students found matching &quot;{search}&quot;.</p>
              <p className="text-sm text-muted-foreground">Try a different search term or clear the search.</p>
            </div>
          ) : (
            <div className="py-6 text-center">
              <p>No students linked yet.</p>
              <p className="text-sm text-muted-foreground">
                Share your Teacher ID from the Dashboard to get them connected!
              </p>
            </div>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
