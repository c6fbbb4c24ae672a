"use client";

// The board: one column per status in board order, cards most recently updated first. A card dragged onto
// another column (carrying its id under "songId") moves the song to that column's status.

import { Plus } from "lucide-react";
import { memo, useMemo, useState, type DragEvent } from "react";
import { Button } from "@/ui/components/button";
import { SONG_STATUSES } from "@/data/defaults";
import type { SongStatus } from "@/data/types";
import type { SongItem } from "@/data/songs/song_doc";
import { SongActionsMenu, type SongActions } from "./song_actions_menu";
import { LyricsMark, ResourceLinks, scoreText, StarToggle } from "./song_parts";

export const DRAG_KEY = "songId";

export interface SongBoardProps {
  songs: SongItem[];
  busy: boolean;
  actions: SongActions;
  onAddInStatus: (status: SongStatus) => void;
  /** Given on the student's own screen only: the favourite mark. */
  onToggleStar?: (song: SongItem) => void;
}

// Cards off screen skip layout and paint until scrolled to (content-visibility), so a full board stays quick.
const SongCard = memo(function SongCard({
  song,
  busy,
  actions,
  onToggleStar,
}: {
  song: SongItem;
  busy: boolean;
  actions: SongActions;
  onToggleStar?: (song: SongItem) => void;
}) {
  return (
    <article
      data-song-card={song.id}
      draggable={!busy}
      onDragStart={(e) => {
        e.dataTransfer.setData(DRAG_KEY, song.id);
        e.dataTransfer.effectAllowed = "move";
      }}
      onDoubleClick={() => {
        if (!busy) actions.onEdit(song);
      }}
      className="space-y-1.5 rounded-md border bg-card p-3 text-card-foreground shadow-sm [contain-intrinsic-size:auto_9rem] [content-visibility:auto]"
    >
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0">
          <h4 className="truncate font-semibold">{song.title}</h4>
          <p className="truncate text-sm text-muted-foreground">{song.artist}</p>
        </div>
        {onToggleStar && <StarToggle starred={song.isStarred} disabled={busy} onToggle={() => onToggleStar(song)} />}
      </div>
      <p className="text-sm">Score: {scoreText(song.score)}</p>
      {song.notes && <p className="truncate text-sm text-muted-foreground">Notes: {song.notes}</p>}
      {song.lyrics && <LyricsMark />}
      <ResourceLinks resources={song.associatedResources} />
      <div className="flex justify-end">
        <SongActionsMenu song={song} busy={busy} actions={actions} />
      </div>
    </article>
  );
});

export function SongBoard({ songs, busy, actions, onAddInStatus, onToggleStar }: SongBoardProps) {
  const columns = useMemo(() => {
    const by = new Map<SongStatus, SongItem[]>(SONG_STATUSES.map((s) => [s, []]));
    for (const song of songs) by.get(song.status)?.push(song);
    return by;
  }, [songs]);
  const [over, setOver] = useState<SongStatus | null>(null);

  const drop = (status: SongStatus) => (e: DragEvent) => {
    e.preventDefault();
    setOver(null);
    const id = e.dataTransfer.getData(DRAG_KEY);
    const song = songs.find((s) => s.id === id);
    if (song && !busy) actions.onMove(song, status);
  };

  return (
    <div data-song-board={songs.length} className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-4">
      {SONG_STATUSES.map((status) => (
        <section
          key={status}
          aria-label={status}
          data-status-column={status}
          onDragOver={(e) => {
            e.preventDefault();
            e.dataTransfer.dropEffect = "move";
            if (over !== status) setOver(status);
          }}
          onDragLeave={() => setOver((o) => (o === status ? null : o))}
          onDrop={drop(status)}
          className={`flex min-h-[200px] flex-col gap-3 rounded-lg border bg-muted/40 p-3 ${over === status ? "ring-2 ring-primary" : ""}`}
        >
          <header className="flex items-center justify-between">
            <h3 className="font-semibold">{status}</h3>
            <Button variant="ghost" size="sm" disabled={busy} onClick={() => onAddInStatus(status)}>
              <Plus aria-hidden /> Add Song
            </Button>
          </header>
          {columns.get(status)!.map((song) => (
            <SongCard key={song.id} song={song} busy={busy} actions={actions} onToggleStar={onToggleStar} />
          ))}
        </section>
      ))}
    </div>
  );
}
