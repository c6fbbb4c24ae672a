"use client";

// The student's Notes screen (`/notes`): the notebook, live, as a grid or a table, with the note and label
// dialogs, favourites, archive, privacy filter and sort.
import { useEffect, useMemo, useState } from "react";
import type { NoteItem } from "@/data/notes/note_doc";
import { saveNotesPreference, subscribeTeacherUid } from "@/data/notes/note_store";
import type { NoteType } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Spinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { useAuth } from "@/ui/identity";
import { EmptyNotes } from "./empty_notes";
import { notesJsonLd } from "./json_ld";
import { LabelsDialog } from "./labels_dialog";
import { NoteDialog } from "./note_dialog";
import { filterNotes, type PrivacyFilter } from "./note_filters";
import { sortMissingLast, nextSort, type NoteSort } from "./note_sort";
import { NotesGrid, NotesTable } from "./note_views";
import { AddNoteMenu, FiltersMenu, type ViewMode } from "./notes_toolbar";
import {
  addStudentLabel,
  deleteStudentLabel,
  deleteStudentNote,
  saveStudentNote,
  toggleStudentArchive,
  toggleStudentStar,
  type StudentNotesContext,
} from "./student_note_flows";
import { useNotebook } from "./use_notebook";
import { STUDENT_WORDING } from "./wording";

const MESSAGES = {
  notesError: "Could not fetch notes.",
  labelsError: "Could not fetch labels.",
  seedLog: "Error seeding default labels:",
};
type SortKey = "title" | "date" | "updatedAt";
const COLUMNS = [
  { key: "title" as const, label: "Title", sortable: true },
  { key: "date" as const, label: "Date", sortable: true, className: "hidden md:table-cell" },
  { key: "snippet" as const, label: "Snippet", sortable: false, className: "hidden md:table-cell" },
  { key: "labels" as const, label: "Labels", sortable: false },
];

export function NotesScreen() {
  const { user, userProfileData, loading, refreshUserProfileData } = useAuth();
  const uid = user?.uid ?? null;
  const prefs = (userProfileData?.preferences ?? {}) as Record<string, unknown>;
  const { notes, labels, notesLoading, labelsLoading } = useNotebook(uid, MESSAGES);
  const [teacherUid, setTeacherUid] = useState<string | null>(null);
  const [showArchived, setShowArchived] = useState(false);
  const [favoritesOnly, setFavoritesOnly] = useState(prefs.notesShowFavoritesOnly === true);
  const [viewMode, setViewMode] = useState<ViewMode>(prefs.notesViewMode === "table" ? "table" : "grid");
  const [privacy, setPrivacy] = useState<PrivacyFilter>("all");
  const [sort, setSort] = useState<NoteSort<string>>({ key: "updatedAt", direction: "desc" });
  const [dialog, setDialog] = useState<{ type: NoteType; editing: NoteItem | null } | null>(null);
  const [labelsOpen, setLabelsOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [writing, setWriting] = useState(false);
  const [starring, setStarring] = useState<string | null>(null);

  useEffect(() => {
    if (!uid) return;
    return subscribeTeacherUid(uid, setTeacherUid);
  }, [uid]);

  const storedView = prefs.notesViewMode === "table" ? "table" : "grid";
  const storedFavorites = prefs.notesShowFavoritesOnly === true;
  // Both follow the profile whenever it changes; a choice on screen shows at once.
  const [seenStored, setSeenStored] = useState({ view: storedView, favorites: storedFavorites });
  if (seenStored.view !== storedView || seenStored.favorites !== storedFavorites) {
    setSeenStored({ view: storedView, favorites: storedFavorites });
    setViewMode(storedView);
    setFavoritesOnly(storedFavorites);
  }

  const ctx: StudentNotesContext = {
    uid,
    name: (userProfileData?.displayName as string) || user?.displayName || user?.email || "",
    teacherUid,
    pageToasts: prefs.showPageUpdateToasts !== false,
    coinToasts: prefs.showUvoCoinToasts !== false,
    refreshProfile: refreshUserProfileData,
  };

  const knownLabels = useMemo(() => new Set(labels.map((l) => l.name)), [labels]);
  const displayed = useMemo(() => {
    if (!uid) return [];
    const kept = filterNotes(notes, { viewerUid: uid, favoritesOnly, showArchived, privacy });
    return sortMissingLast(kept, (n) => (n as unknown as Record<string, unknown>)[sort.key], sort.direction);
  }, [notes, uid, favoritesOnly, showArchived, privacy, sort]);

  if (loading) return <CenteredSpinner />;
  if (!user) return <p className="py-12 text-center text-muted-foreground">Please log in to manage your notes.</p>;

  const savePreference = async (key: "notesViewMode" | "notesShowFavoritesOnly", value: string | boolean) => {
    try {
      await saveNotesPreference(user.uid, key, value);
    } catch (error) {
      console.error("Error saving view preference:", error);
      toast({ title: "Error", description: "Could not save your view preference.", variant: "destructive" });
    }
  };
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
    onArchive: (n: NoteItem) => withWrite(() => toggleStudentArchive(ctx, n)),
    onDelete: (n: NoteItem) => withWrite(() => deleteStudentNote(ctx, notes, n.id)),
    onStar: async (n: NoteItem) => {
      setStarring(n.id);
      try {
        await toggleStudentStar(ctx, n);
      } finally {
        setStarring(null);
      }
    },
    starring,
  };

  let body;
  if (listLoading) body = <CenteredSpinner />;
  else if (displayed.length === 0) {
    if (favoritesOnly) body = <p className="py-12 text-center text-muted-foreground">No favorited notes found.</p>;
    else if (showArchived && notes.length > 0)
      body = <p className="py-12 text-center text-muted-foreground">All notes are active.</p>;
    else
      body = (
        <EmptyNotes
          title="No notes yet"
          body="Jot down lesson takeaways, practice reminders and breakthroughs — they'll show up here."
          action={<Button onClick={() => setDialog({ type: "general", editing: null })}>Add Your First Note</Button>}
        />
      );
  } else if (viewMode === "table") {
    body = (
      <NotesTable {...viewProps} sort={sort} columns={COLUMNS} onSort={(k) => setSort(nextSort(sort, k as SortKey))} />
    );
  } else body = <NotesGrid {...viewProps} />;

  return (
    <div className="space-y-6">
      <script
        type="application/ld+json"
        dangerouslySetInnerHTML={{
          __html: JSON.stringify(
            notesJsonLd(displayed, {
              name: "My Notes on Uvo Studio",
              description: "A collection of personal music notes and lesson summaries.",
            }),
          ).replace(/</g, "\\u003c"),
        }}
      />
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-3xl font-bold">My Notes &amp; Lessons</h1>
          <p className="text-muted-foreground">
            {"Jot down quick notes, lesson recaps, homework, or practice ideas. "}
            {showArchived ? "Archived notes are shown faded." : "Archived notes are hidden."}
          </p>
        </div>
        <div className="flex gap-2">
          <FiltersMenu
            wording={STUDENT_WORDING}
            showArchived={showArchived}
            onShowArchived={setShowArchived}
            archivedDisabled={listLoading || busy}
            favoritesOnly={favoritesOnly}
            onFavoritesOnly={(on) => {
              setFavoritesOnly(on);
              void savePreference("notesShowFavoritesOnly", on);
            }}
            privacy={privacy}
            onPrivacy={setPrivacy}
            viewMode={viewMode}
            onViewMode={(v) => {
              setViewMode(v);
              void savePreference("notesViewMode", v);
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
        wording={STUDENT_WORDING}
        saving={saving}
        onOpenChange={(open) => !open && setDialog(null)}
        onSubmit={async (values) => {
          setSaving(true);
          const ok = await saveStudentNote(ctx, dialog?.editing ?? null, values);
          setSaving(false);
          if (ok) setDialog(null);
        }}
      />
      <LabelsDialog
        open={labelsOpen}
        labels={labels}
        wording={STUDENT_WORDING}
        onOpenChange={setLabelsOpen}
        onAdd={(name) => addStudentLabel(ctx, name)}
        onDelete={(label) => deleteStudentLabel(ctx, label)}
      />
    </div>
  );
}

function CenteredSpinner() {
  return (
    <div className="flex justify-center py-12">
      <Spinner className="h-8 w-8" />
    </div>
  );
}
