"use client";

// The table: sortable by Title, Artist, Status and Score (missing values last either way); double-click a
// row to edit. Sorting here never changes the board's order.

import { ArrowUpDown } from "lucide-react";
import { useMemo, useState } from "react";
import type { SongItem } from "@/data/songs/song_doc";
import { SongActionsMenu, type SongActions } from "./song_actions_menu";
import { scoreText, StarToggle, StatusBadge } from "./song_parts";
import { INITIAL_SORT, nextSort, sortSongs, type SongSortKey, type SortState } from "./song_sort";

const COLUMNS: { key: SongSortKey; label: string; narrowHidden?: boolean }[] = [
  { key: "title", label: "Title" },
  { key: "artist", label: "Artist", narrowHidden: true },
  { key: "status", label: "Status" },
  { key: "score", label: "Score", narrowHidden: true },
];

export function SongTable({
  songs,
  busy,
  actions,
  onToggleStar,
}: {
  songs: SongItem[];
  busy: boolean;
  actions: SongActions;
  onToggleStar?: (song: SongItem) => void;
}) {
  const [sort, setSort] = useState<SortState>(INITIAL_SORT);
  const rows = useMemo(() => sortSongs(songs, sort), [songs, sort]);
  const arrow = (key: SongSortKey) =>
    sort.key === key ? (
      sort.direction === "asc" ? (
        " ▲"
      ) : (
        " ▼"
      )
    ) : (
      <ArrowUpDown className="ml-1 inline h-3 w-3 opacity-40" aria-hidden />
    );
  return (
    <div className="overflow-x-auto rounded-lg border">
      <table className="w-full text-sm">
        <thead className="bg-muted/50 text-left">
          <tr>
            {onToggleStar && (
              <th className="w-10 p-3">
                <span className="sr-only">Favorite</span>
              </th>
            )}
            {COLUMNS.map((c) => (
              <th
                key={c.key}
                aria-sort={sort.key === c.key ? (sort.direction === "asc" ? "ascending" : "descending") : undefined}
                className={`p-3 font-medium ${c.narrowHidden ? "hidden md:table-cell" : ""}`}
              >
                <button
                  type="button"
                  onClick={() => setSort((s) => nextSort(s, c.key))}
                  className="inline-flex items-center hover:underline"
                >
                  {c.label}
                  {arrow(c.key)}
                </button>
              </th>
            ))}
            <th className="hidden p-3 font-medium md:table-cell">Notes</th>
            <th className="p-3 text-right font-medium">Actions</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((song) => (
            <tr
              key={song.id}
              data-song-row={song.id}
              onDoubleClick={() => {
                if (!busy) actions.onEdit(song);
              }}
              className="border-t hover:bg-muted/30"
            >
              {onToggleStar && (
                <td className="p-3">
                  <StarToggle starred={song.isStarred} disabled={busy} onToggle={() => onToggleStar(song)} />
                </td>
              )}
              <td className="p-3 font-medium">{song.title}</td>
              <td className="hidden p-3 md:table-cell">{song.artist}</td>
              <td className="p-3">
                <StatusBadge status={song.status} />
              </td>
              <td className="hidden p-3 md:table-cell">{scoreText(song.score)}</td>
              <td className="hidden max-w-[16rem] truncate p-3 md:table-cell">{song.notes}</td>
              <td className="p-3 text-right">
                <SongActionsMenu song={song} busy={busy} actions={actions} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
