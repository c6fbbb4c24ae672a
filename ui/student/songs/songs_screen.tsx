"use client";

// The student's Songs screen (`/songs`): the live repertoire as a board or a table, the song dialog, and the
// favourites and view preferences.

import { PlusCircle } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { Button } from "@/ui/components/button";
import { PageSpinner } from "@/ui/components/spinner";
import { toast } from "@/ui/frame";
import { useAuth } from "@/ui/identity";
import { EmptyState } from "@/ui/student/engagement/empty_state";
import type { SongItem } from "@/data/songs/song_doc";
import { subscribeTeacherUid } from "@/data/songs/song_store";
import { saveSongsFavoritesOnly, saveSongsViewMode } from "@/data/songs/view_preferences";
import type { SongStatus, SongsViewMode } from "@/data/types";
import { songListJsonLd } from "./json_ld";
import type { SongActions } from "./song_actions_menu";
import { SongBoard } from "./song_board";
import type { SongFormValues } from "./song_checks";
import { formValuesFor, SongDialog, STUDENT_DIALOG_TITLES } from "./song_dialog";
import { SongTable } from "./song_table";
import { FiltersAndView } from "./songs_toolbar";
import {
  deleteStudentSong,
  moveStudentSong,
  saveStudentSong,
  toggleStudentStar,
  type StudentContext,
} from "./student_song_flows";
import { useSongList } from "./use_song_list";

interface DialogState {
  open: boolean;
  editing: SongItem | null;
  initial: SongFormValues;
}

const CLOSED: DialogState = { open: false, editing: null, initial: formValuesFor(null) };

function reportListError(error: unknown) {
  console.error("Error fetching songs:", error);
  toast({ title: "Error", description: "Could not load your songs.", variant: "destructive" });
}

export function SongsScreen() {
  const { user, userProfileData, loading, refreshUserProfileData } = useAuth();
  const uid = user?.uid ?? null;
  const listed = useSongList(uid, reportListError);
  const songs = useMemo(() => listed ?? [], [listed]);
  const [teacherUid, setTeacherUid] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [dialog, setDialog] = useState<DialogState>(CLOSED);

  const prefs = userProfileData?.preferences;
  const storedView: SongsViewMode = prefs?.songsViewMode === "table" ? "table" : "board";
  const storedFavorites = prefs?.songsShowFavoritesOnly === true;
  // View preferences change on screen at once; a newer profile value wins when it arrives.
  const [view, setView] = useState<{ from: SongsViewMode; value: SongsViewMode }>({
    from: storedView,
    value: storedView,
  });
  const [favorites, setFavorites] = useState<{ from: boolean; value: boolean }>({
    from: storedFavorites,
    value: storedFavorites,
  });
  const viewMode = view.from === storedView ? view.value : storedView;
  const favoritesOnly = favorites.from === storedFavorites ? favorites.value : storedFavorites;

  useEffect(() => {
    if (!uid) return;
    return subscribeTeacherUid(uid, setTeacherUid);
  }, [uid]);

  const ctx: StudentContext = useMemo(
    () => ({
      uid,
      actorName: (userProfileData?.displayName as string | undefined) || user?.displayName || user?.email || "",
      teacherUid: uid ? teacherUid : null,
      pageToasts: prefs?.showPageUpdateToasts !== false,
      coinToasts: prefs?.showUvoCoinToasts !== false,
      refreshProfile: refreshUserProfileData,
    }),
    [
      uid,
      userProfileData?.displayName,
      user?.displayName,
      user?.email,
      teacherUid,
      prefs?.showPageUpdateToasts,
      prefs?.showUvoCoinToasts,
      refreshUserProfileData,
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
      onMove: (song, status) => void runBusy(() => moveStudentSong(ctx, songs, song.id, status)),
      onDelete: (song) => void runBusy(() => deleteStudentSong(ctx, songs, song.id)),
    }),
    [ctx, songs, runBusy],
  );
  const toggleStar = useCallback((song: SongItem) => void runBusy(() => toggleStudentStar(ctx, song)), [ctx, runBusy]);
  const openAdd = useCallback(
    (status: SongStatus = "To Learn") => setDialog({ open: true, editing: null, initial: formValuesFor(null, status) }),
    [],
  );

  const save = (values: SongFormValues) =>
    void runBusy(async () => {
      if (await saveStudentSong(ctx, dialog.editing, values)) setDialog(CLOSED);
    });

  const changeFavorites = (on: boolean) => {
    setFavorites({ from: storedFavorites, value: on });
    if (uid) saveSongsFavoritesOnly(uid, on).catch(preferenceFailed);
  };
  const changeView = (mode: SongsViewMode) => {
    setView({ from: storedView, value: mode });
    if (uid) saveSongsViewMode(uid, mode).catch(preferenceFailed);
  };

  const shown = useMemo(() => (favoritesOnly ? songs.filter((s) => s.isStarred) : songs), [songs, favoritesOnly]);
  const jsonLd = useMemo(
    () =>
      songListJsonLd("My Songs on Uvo Studio", "A list of songs being tracked by the student on Uvo Studio.", songs),
    [songs],
  );

  if (!user) {
    return loading ? (
      <PageSpinner />
    ) : (
      <p className="py-16 text-center text-muted-foreground">Please log in to manage your song progress.</p>
    );
  }

  const listLoading = listed === null;
  return (
    <div className="space-y-6">
      <script type="application/ld+json" dangerouslySetInnerHTML={{ __html: jsonLd }} />
      <div className="flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
        <div>
          <h1 className="text-3xl font-bold tracking-tight">My Songs</h1>
          <p className="text-muted-foreground">
            Track your learning journey. Double-click a song to edit, or drag to reorder in Board View.
          </p>
        </div>
        <div className="flex gap-2">
          <FiltersAndView
            favoritesOnly={favoritesOnly}
            onFavoritesOnly={changeFavorites}
            viewMode={viewMode}
            onViewMode={changeView}
          />
          <Button onClick={() => openAdd()} disabled={listLoading || busy}>
            <PlusCircle aria-hidden /> Add New Song
          </Button>
        </div>
      </div>
      {listLoading ? (
        <PageSpinner />
      ) : songs.length === 0 ? (
        <EmptyState
          title="Your song library is waiting"
          body="Add the first song you're learning to start tracking your journey to mastery."
          action={<Button onClick={() => openAdd()}>Add Your First Song</Button>}
        />
      ) : viewMode === "board" ? (
        <SongBoard songs={shown} busy={busy} actions={actions} onAddInStatus={openAdd} onToggleStar={toggleStar} />
      ) : (
        <SongTable songs={shown} busy={busy} actions={actions} onToggleStar={toggleStar} />
      )}
      <SongDialog
        open={dialog.open}
        editing={dialog.editing !== null}
        initial={dialog.initial}
        saving={busy}
        titles={STUDENT_DIALOG_TITLES}
        onClose={() => setDialog(CLOSED)}
        onSave={save}
      />
    </div>
  );
}

function preferenceFailed(error: unknown) {
  console.error("Error saving view preference:", error);
  toast({ title: "Error", description: "Could not save your view preference.", variant: "destructive" });
}
