"use client";

// The teacher's Student Notes screen (`/teacher/student-notes?id=`): one student's notebook with the
// components of the student's Notes screen. The server decides which teachers may read and write the notebook
// and never sends the student's private notes; this screen refuses users who are not teachers before
// reading anything of the student.
import { useRouter, useSearchParams } from "next/navigation";
import { useEffect, useMemo, useState } from "react";
import { fetchStudentName } from "@/data/songs/fetch_student_name";
import { fallbackStudentName } from "@/data/songs/student_name";
import type { NoteItem } from "@/data/notes/note_doc";
import { saveNotesPreference } from "@/data/notes/note_store";
import type { NoteType } from "@/data/types";
import { PageSpinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { useAuth } from "@/ui/identity";
import {
  AddNoteMenu,
  EmptyNotes,
  FiltersMenu,
  LabelsDialog,
  NoteDialog,
  NotesGrid,
  NotesTable,
  filterNotes,
  nextSort,
  notesJsonLd,
  sortMissingLast,
  teacherWording,
  useNotebook,
  type NoteSort,
  type PrivacyFilter,
  type ViewMode,
} from "@/ui/student";
import { QuickActions } from "../quick_actions";
import {
  addTeacherLabel,
  deleteTeacherLabel,
  deleteTeacherNote,
  logTeacherSave,
  saveTeacherNote,
  toggleTeacherArchive,
  type TeacherNotesContext,
} from "./teacher_note_flows";

const MESSAGES = {
  notesError: "Could not fetch student's notes.",
  labelsError: "Could not fetch student's labels.",
  seedLog: "Error seeding default labels for student:",
};
const COLUMNS = [
  { key: "title" as const, label: "Title", sortable: true },
  { key: "authorName" as const, label: "Author", sortable: true },
  { key: "date" as const, label: "Date", sortable: true },
  { key: "snippet" as const, label: "Snippet", sortable: false },
  { key: "labels" as const, label: "Labels", sortable: false },
];

export function StudentNotesScreen() {
  const { user, userProfileData, loading } = useAuth();
  const router = useRouter();
  const studentUid = useSearchParams().get("id") || null;
  const role = userProfileData?.role;
  const profileKnown = !loading && (!user || userProfileData !== null);
  const isTeacher = !!user && role === "teacher";

  useEffect(() => {
    if (!profileKnown) return;
    if (!studentUid) {
      toast({ title: "Error", description: "Student ID is missing." });
      router.replace("/dashboard");
    } else if (user && role !== "teacher") {
      toast({
        title: "Access Denied",
        description: "You must be a teacher to view this page.",
        variant: "destructive",
      });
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
        toast({ title: "Error", description: "Could not fetch student details.", variant: "destructive" });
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

  const { notes, labels, notesLoading, labelsLoading } = useNotebook(isTeacher ? studentUid : null, MESSAGES);
  const storedView: ViewMode =
    (userProfileData?.preferences as Record<string, unknown> | undefined)?.notesViewMode === "table" ? "table" : "grid";
  const [viewMode, setViewMode] = useState<ViewMode>(storedView);
  const [seenView, setSeenView] = useState(storedView);
  if (seenView !== storedView) {
    setSeenView(storedView);
    setViewMode(storedView);
  }
  const [showArchived, setShowArchived] = useState(false);
  const [privacy, setPrivacy] = useState<PrivacyFilter>("all");
  const [sort, setSort] = useState<NoteSort<string>>({ key: "updatedAt", direction: "desc" });
  const [dialog, setDialog] = useState<{ type: NoteType; editing: NoteItem | null } | null>(null);
  const [labelsOpen, setLabelsOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [writing, setWriting] = useState(false);

  const teacherUid = user?.uid ?? null;
  const displayed = useMemo(() => {
    if (!teacherUid) return [];
    const kept = filterNotes(notes, { viewerUid: teacherUid, favoritesOnly: false, showArchived, privacy });
    return sortMissingLast(kept, (n) => (n as unknown as Record<string, unknown>)[sort.key], sort.direction);
  }, [notes, teacherUid, showArchived, privacy, sort]);
  const knownLabels = useMemo(() => new Set(labels.map((l) => l.name)), [labels]);

  if (!studentUid) return <p className="py-12 text-center">Student ID is missing.</p>;
  if (loading || (user && !profileKnown)) return <PageSpinner />;
  if (!user || !isTeacher) return <p className="py-12 text-center">Access Denied.</p>;
  if (!studentName) return <PageSpinner />;

  const ctx: TeacherNotesContext = {
    teacherUid: user.uid,
    teacherName: (userProfileData?.displayName as string) || user.displayName || user.email || "",
    studentUid,
    studentName,
  };
  const wording = teacherWording(studentName);
  const withWrite = async (work: () => Promise<void>) => {
    setWriting(true);
    try {
      await work();
    } finally {
      setWriting(false);
    }
  };
  const busy = saving || writing;
  const listLoading = notesLoading || labelsLoading;
  const viewProps = {
    notes: displayed,
    knownLabels,
    busy,
    onEdit: (n: NoteItem) => setDialog({ type: n.type === "goal" ? "general" : n.type, editing: n }),
    onArchive: (n: NoteItem) => withWrite(() => toggleTeacherArchive(ctx, n)),
    onDelete: (n: NoteItem) => withWrite(() => deleteTeacherNote(ctx, notes, n.id)),
  };

  let body;
  if (listLoading) body = <PageSpinner />;
  else if (displayed.length === 0) {
    body =
      showArchived && notes.length > 0 ? (
        <p className="py-12 text-center text-muted-foreground">{`All of ${studentName}'s notes are active.`}</p>
      ) : (
        <EmptyNotes title={`No notes yet for ${studentName}.`} />
      );
  } else if (viewMode === "table") {
    body = (
      <NotesTable {...viewProps} showAuthor sort={sort} columns={COLUMNS} onSort={(k) => setSort(nextSort(sort, k))} />
    );
  } else body = <NotesGrid {...viewProps} />;

  return (
    <div className="space-y-6">
      <script
        type="application/ld+json"
        dangerouslySetInnerHTML={{
          __html: JSON.stringify(
            notesJsonLd(displayed, {
              name: `Notes for ${studentName || "Student"} on Uvo Studio`,
              description: `A collection of music notes, lesson summaries, and goals for ${studentName || "the student"}.`,
              about: studentName || "Student",
            }),
          ).replace(/</g, "\\u003c"),
        }}
      />
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-3xl font-bold">{`Notes for ${studentName || "Student"}`}</h1>
          <p className="text-muted-foreground">Manage lesson takeaways, homework, and goals for this student.</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <QuickActions studentUid={studentUid} current="notes" />
          <FiltersMenu
            wording={wording}
            showArchived={showArchived}
            onShowArchived={setShowArchived}
            archivedDisabled={listLoading || busy}
            privacy={privacy}
            onPrivacy={setPrivacy}
            viewMode={viewMode}
            onViewMode={(v) => {
              setViewMode(v);
              saveNotesPreference(user.uid, "notesViewMode", v).catch((error) => {
                console.error("Error saving view preference:", error);
                toast({ title: "Error", description: "Could not save your view preference.", variant: "destructive" });
              });
            }}
            onManageLabels={() => setLabelsOpen(true)}
          />
          <AddNoteMenu disabled={listLoading || busy} onChoose={(type) => setDialog({ type, editing: null })} />
        </div>
      </div>
      {body}
      <NoteDialog
        open={dialog !== null}
        type={dialog?.type ?? "general"}
        editing={dialog?.editing ?? null}
        labels={labels}
        wording={wording}
        saving={saving}
        onOpenChange={(open) => !open && setDialog(null)}
        onSubmit={async (values) => {
          const edited = !!dialog?.editing;
          setSaving(true);
          const ok = await saveTeacherNote(ctx, dialog?.editing ?? null, values);
          setSaving(false);
          if (!ok) return;
          setDialog(null);
          await withWrite(() => logTeacherSave(ctx, edited, values));
        }}
      />
      <LabelsDialog
        open={labelsOpen}
        labels={labels}
        wording={wording}
        onOpenChange={setLabelsOpen}
        onAdd={(name) => addTeacherLabel(ctx, name)}
        onDelete={(label) => deleteTeacherLabel(ctx, label)}
      />
    </div>
  );
}
