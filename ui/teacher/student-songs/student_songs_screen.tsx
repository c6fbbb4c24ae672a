"use client";

// The teacher's Student Songs screen (`/teacher/student-songs?id=`): one linked student's repertoire on the
// shared board, table and dialog. Who may read and write the songs is the server's decision; this screen
// refuses users who are not teachers before reading anything of the student.

import { PlusCircle } from "lucide-react";
import { useRouter, useSearchParams } from "next/navigation";
import { useCallback, useEffect, useMemo, useState } from "react";
import { Button } from "@/ui/components/button";
import { Card, CardDescription, CardHeader, CardTitle } from "@/ui/components/card";
import { PageSpinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/ui/components/tabs";
import { useAuth } from "@/ui/identity";
import { fetchStudentName } from "@/data/songs/fetch_student_name";
import { fallbackStudentName } from "@/data/songs/student_name";
import type { SongItem } from "@/data/songs/song_doc";
import type { SongStatus } from "@/data/types";
import {
  formValuesFor,
  SongBoard,
  SongDialog,
  songListJsonLd,
  SongTable,
  useSongList,
  type SongActions,
  type SongFormValues,
} from "@/ui/student/songs";
import { QuickActions } from "../quick_actions";
import { deleteTeacherSong, moveTeacherSong, saveTeacherSong, type TeacherContext } from "./teacher_song_flows";

const TITLES = { add: "Add New Song for Student", edit: "Edit Student's Song" };

interface DialogState {
  open: boolean;
  editing: SongItem | null;
  initial: SongFormValues;
}
const CLOSED: DialogState = { open: false, editing: null, initial: formValuesFor(null) };

function reportListError(error: unknown) {
  console.error("Error fetching student songs:", error);
  toast({ title: "Error", description: "Could not fetch student's songs.", variant: "destructive" });
}

export function StudentSongsScreen() {
  const { user, userProfileData, loading } = useAuth();
  const router = useRouter();
  const studentUid = useSearchParams().get("id") || null;
  const role = userProfileData?.role;
  const profileKnown = !loading && (!user || userProfileData !== null);
  const isTeacher = !!user && role === "teacher";

  // Access: signed out → "/", not a teacher → refused, no student → "/dashboard".
  useEffect(() => {
    if (!profileKnown) return;
    if (!user) router.replace("/");
    else if (role !== "teacher") {
      toast({
        title: "Access Denied",
        description: "You must be a teacher to view this page.",
        variant: "destructive",
      });
      router.replace("/dashboard");
    } else if (!studentUid) {
      toast({ title: "Error", description: "Student ID not found." });
      router.replace("/dashboard");
    }
  }, [profileKnown, user, role, studentUid, router]);

  const [named, setNamed] = useState<{ uid: string; name: string } | null>(null);
  useEffect(() => {
    if (!isTeacher || !studentUid) return;
    let live = true;
    fetchStudentName(studentUid)
      .catch((error) => {
        console.error("Error fetching student name:", error);
        return fallbackStudentName(studentUid);
      })
      .then((name) => {
        if (live) setNamed({ uid: studentUid, name });
      });
    return () => {
      live = false;
    };
  }, [isTeacher, studentUid]);
  const studentName = named && named.uid === studentUid ? named.name : null;

  const listed = useSongList(isTeacher ? studentUid : null, reportListError);
  const songs = useMemo(() => listed ?? [], [listed]);
  const [busy, setBusy] = useState(false);
  const [dialog, setDialog] = useState<DialogState>(CLOSED);

  const ctx: TeacherContext = useMemo(
    () => ({
      teacherUid: user?.uid ?? null,
      teacherName: (userProfileData?.displayName as string | undefined) || user?.displayName || user?.email || "",
      studentUid,
      studentName,
      pageToasts: userProfileData?.preferences?.showPageUpdateToasts !== false,
    }),
    [
      user?.uid,
      user?.displayName,
      user?.email,
      userProfileData?.displayName,
      userProfileData?.preferences?.showPageUpdateToasts,
      studentUid,
      studentName,
    ],
  );

  const runBusy = useCallback(async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  }, []);
  const actions: SongActions = useMemo(
    () => ({
      onEdit: (song) => setDialog({ open: true, editing: song, initial: formValuesFor(song) }),
      onMove: (song, status) => void runBusy(() => moveTeacherSong(ctx, songs, song.id, status)),
      onDelete: (song) => void runBusy(() => deleteTeacherSong(ctx, songs, song.id)),
    }),
    [ctx, songs, runBusy],
  );
  const openAdd = useCallback(
    (status: SongStatus = "To Learn") => setDialog({ open: true, editing: null, initial: formValuesFor(null, status) }),
    [],
  );
  const save = (values: SongFormValues) =>
    void runBusy(async () => {
      if (await saveTeacherSong(ctx, dialog.editing, values)) setDialog(CLOSED);
    });

  const jsonLd = useMemo(
    () =>
      songListJsonLd(
        `Songs for ${studentName || "Student"} on Uvo Studio`,
        `A list of songs being tracked for ${studentName || "the student"} by their teacher on Uvo Studio.`,
        songs,
      ),
    [songs, studentName],
  );

  if (!profileKnown) return <PageSpinner />;
  if (!user) return <p className="py-16 text-center text-muted-foreground">Please log in as a teacher.</p>;
  if (!isTeacher) return <PageSpinner />;
  if (!studentUid) return <p className="py-16 text-center text-muted-foreground">Student not specified.</p>;
  if (studentName === null) return <PageSpinner />;

  const listLoading = listed === null;
  return (
    <div className="space-y-6">
      <script type="application/ld+json" dangerouslySetInnerHTML={{ __html: jsonLd }} />
      <div className="flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
        <div>
          <h1 className="text-3xl font-bold tracking-tight">Managing Songs for: {studentName || "Student"}</h1>
          <p className="text-muted-foreground">
            Track and manage this student&apos;s song learning journey. Double-click a song to edit, or drag to reorder
            in Board View.
          </p>
        </div>
        <div className="flex gap-2">
          <QuickActions studentUid={studentUid} current="songs" />
          <Button onClick={() => openAdd()} disabled={listLoading || busy}>
            <PlusCircle aria-hidden /> Add New Song
          </Button>
        </div>
      </div>
      {listLoading ? (
        <PageSpinner />
      ) : songs.length === 0 ? (
        <Card className="text-center">
          <CardHeader className="items-center">
            <CardTitle>No Songs Assigned Yet!</CardTitle>
            <CardDescription>Start adding songs to track this student&apos;s progress.</CardDescription>
            <Button className="mt-4" onClick={() => openAdd()} disabled={busy}>
              <PlusCircle aria-hidden /> Add First Song for Student
            </Button>
          </CardHeader>
        </Card>
      ) : (
        <Tabs defaultValue="board">
          <TabsList>
            <TabsTrigger value="board">Board View</TabsTrigger>
            <TabsTrigger value="table">Table View</TabsTrigger>
          </TabsList>
          <TabsContent value="board">
            <SongBoard songs={songs} busy={busy} actions={actions} onAddInStatus={openAdd} />
          </TabsContent>
          <TabsContent value="table">
            <SongTable songs={songs} busy={busy} actions={actions} />
          </TabsContent>
        </Tabs>
      )}
      <SongDialog
        open={dialog.open}
        editing={dialog.editing !== null}
        initial={dialog.initial}
        saving={busy}
        titles={TITLES}
        onClose={() => setDialog(CLOSED)}
        onSave={save}
      />
    </div>
  );
}
