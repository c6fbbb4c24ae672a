"use client";

// The actions menu of a card or row: Edit, Move to (the three other statuses), Delete. The menu itself is
// mounted on first use, so a board of a thousand songs draws a thousand plain buttons.

import { ArrowRightLeft, Edit, MoreHorizontal, Trash2 } from "lucide-react";
import { useState } from "react";
import { Button } from "@/ui/components/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSub,
  DropdownMenuSubContent,
  DropdownMenuSubTrigger,
  DropdownMenuTrigger,
} from "@/ui/components/dropdown_menu";
import { SONG_STATUSES } from "@/data/defaults";
import type { SongStatus } from "@/data/types";
import type { SongItem } from "@/data/songs/song_doc";

export interface SongActions {
  onEdit: (song: SongItem) => void;
  onMove: (song: SongItem, status: SongStatus) => void;
  onDelete: (song: SongItem) => void;
}

export function SongActionsMenu({ song, busy, actions }: { song: SongItem; busy: boolean; actions: SongActions }) {
  const [mounted, setMounted] = useState(false);
  const [open, setOpen] = useState(false);
  const trigger = (
    <Button
      variant="ghost"
      size="icon"
      className="h-8 w-8"
      aria-label="Open menu"
      onDoubleClick={(e) => e.stopPropagation()}
    >
      <MoreHorizontal className="h-4 w-4" aria-hidden />
    </Button>
  );
  if (!mounted) {
    return (
      <span
        onPointerDownCapture={() => {
          setMounted(true);
          setOpen(true);
        }}
        onKeyDownCapture={(e) => {
          if (e.key === "Enter" || e.key === " " || e.key === "ArrowDown") {
            e.preventDefault();
            setMounted(true);
            setOpen(true);
          }
        }}
      >
        {trigger}
      </span>
    );
  }
  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <DropdownMenuTrigger asChild>{trigger}</DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem disabled={busy} onSelect={() => actions.onEdit(song)}>
          <Edit aria-hidden /> Edit
        </DropdownMenuItem>
        <DropdownMenuSub>
          <DropdownMenuSubTrigger disabled={busy}>
            <ArrowRightLeft aria-hidden /> Move to
          </DropdownMenuSubTrigger>
          <DropdownMenuSubContent>
            {SONG_STATUSES.filter((s) => s !== song.status).map((s) => (
              <DropdownMenuItem key={s} disabled={busy} onSelect={() => actions.onMove(song, s)}>
                {s}
              </DropdownMenuItem>
            ))}
          </DropdownMenuSubContent>
        </DropdownMenuSub>
        <DropdownMenuItem
          disabled={busy}
          className="text-destructive focus:text-destructive"
          onSelect={() => actions.onDelete(song)}
        >
          <Trash2 aria-hidden /> Delete
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
