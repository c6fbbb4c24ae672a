"use client";

// The "Filters & View" and "Add Note" menus of both notes screens.
import { BookOpen, ChevronDown, ClipboardList, Filter, Plus, StickyNote } from "lucide-react";
import type { NoteType } from "@/data/types";
import { Button } from "@/ui/components/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/ui/components/dropdown_menu";
import { Switch } from "@/ui/components/switch";
import type { PrivacyFilter } from "./note_filters";
import type { NotesWording } from "./wording";

export type ViewMode = "grid" | "table";

export interface FiltersMenuProps {
  wording: NotesWording;
  showArchived: boolean;
  onShowArchived: (on: boolean) => void;
  archivedDisabled: boolean;
  /** The student's screen only. */
  favoritesOnly?: boolean;
  onFavoritesOnly?: (on: boolean) => void;
  privacy: PrivacyFilter;
  onPrivacy: (p: PrivacyFilter) => void;
  viewMode: ViewMode;
  onViewMode: (v: ViewMode) => void;
  onManageLabels: () => void;
}

export function FiltersMenu(p: FiltersMenuProps) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="outline">
          <Filter aria-hidden /> Filters &amp; View <ChevronDown aria-hidden />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-60">
        <DropdownMenuLabel>Display Options</DropdownMenuLabel>
        <DropdownMenuSeparator />
        <DropdownMenuItem
          onSelect={(e) => e.preventDefault()}
          className="justify-between"
          disabled={p.archivedDisabled}
        >
          <label htmlFor="notes-show-archived">Show Archived</label>
          <Switch
            id="notes-show-archived"
            checked={p.showArchived}
            disabled={p.archivedDisabled}
            onCheckedChange={p.onShowArchived}
          />
        </DropdownMenuItem>
        {p.onFavoritesOnly && (
          <DropdownMenuItem onSelect={(e) => e.preventDefault()} className="justify-between">
            <label htmlFor="notes-favorites-only">Favorites Only</label>
            <Switch id="notes-favorites-only" checked={!!p.favoritesOnly} onCheckedChange={p.onFavoritesOnly} />
          </DropdownMenuItem>
        )}
        <DropdownMenuSeparator />
        <DropdownMenuLabel>Privacy Filter</DropdownMenuLabel>
        <DropdownMenuRadioGroup value={p.privacy} onValueChange={(v) => p.onPrivacy(v as PrivacyFilter)}>
          {(["all", "shared", "private"] as const).map((k) => (
            <DropdownMenuRadioItem key={k} value={k}>
              {p.wording.privacyNames[k]}
            </DropdownMenuRadioItem>
          ))}
        </DropdownMenuRadioGroup>
        <DropdownMenuSeparator />
        <DropdownMenuLabel>View Mode</DropdownMenuLabel>
        <DropdownMenuRadioGroup value={p.viewMode} onValueChange={(v) => p.onViewMode(v as ViewMode)}>
          <DropdownMenuRadioItem value="grid">Grid</DropdownMenuRadioItem>
          <DropdownMenuRadioItem value="table">Table</DropdownMenuRadioItem>
        </DropdownMenuRadioGroup>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={p.onManageLabels}>Manage Labels</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function AddNoteMenu({ disabled, onChoose }: { disabled: boolean; onChoose: (type: NoteType) => void }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button disabled={disabled}>
          <Plus aria-hidden /> Add Note <ChevronDown aria-hidden />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuLabel>Choose Note Type</DropdownMenuLabel>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={() => onChoose("general")}>
          <StickyNote aria-hidden /> General Note
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={() => onChoose("lesson")}>
          <BookOpen aria-hidden /> Lesson Note
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={() => onChoose("homework")}>
          <ClipboardList aria-hidden /> Homework
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
