"use client";

// The "Filters & View" menu: the favourites switch and the view mode.

import { SlidersHorizontal } from "lucide-react";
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
import type { SongsViewMode } from "@/data/types";

export function FiltersAndView({
  favoritesOnly,
  onFavoritesOnly,
  viewMode,
  onViewMode,
}: {
  favoritesOnly: boolean;
  onFavoritesOnly: (on: boolean) => void;
  viewMode: SongsViewMode;
  onViewMode: (mode: SongsViewMode) => void;
}) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="outline">
          <SlidersHorizontal aria-hidden /> Filters &amp; View
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-56">
        <DropdownMenuLabel>Display Options</DropdownMenuLabel>
        <DropdownMenuItem
          onSelect={(e) => {
            e.preventDefault();
            onFavoritesOnly(!favoritesOnly);
          }}
          className="justify-between"
        >
          <span id="favorites-only-label">Favorites Only</span>
          <Switch
            checked={favoritesOnly}
            aria-labelledby="favorites-only-label"
            tabIndex={-1}
            onClick={(e) => e.preventDefault()}
          />
        </DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuLabel>View Mode</DropdownMenuLabel>
        <DropdownMenuRadioGroup value={viewMode} onValueChange={(v) => onViewMode(v as SongsViewMode)}>
          <DropdownMenuRadioItem value="board">Board</DropdownMenuRadioItem>
          <DropdownMenuRadioItem value="table">Table</DropdownMenuRadioItem>
        </DropdownMenuRadioGroup>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
