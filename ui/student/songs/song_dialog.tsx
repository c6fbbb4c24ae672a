"use client";

// The add/edit dialog of a song, shared by the student's and the teacher's screens. Before saving it runs the
// checks in order and stops at the first failure with a blocking alert.

import { useEffect, useState, type FormEvent } from "react";
import { Button } from "@/ui/components/button";
import { Spinner } from "@/ui/components/spinner";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";
import { Textarea } from "@/ui/components/textarea";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { SONG_STATUSES } from "@/data/defaults";
import type { SongStatus } from "@/data/types";
import type { SongItem } from "@/data/songs/song_doc";
import { firstSongFormProblem, type SongFormValues } from "./song_checks";

export interface SongDialogTitles {
  add: string;
  edit: string;
}

export const STUDENT_DIALOG_TITLES: SongDialogTitles = { add: "Add New Song", edit: "Edit Song" };

/** The form's values for a new song in `status`, or for editing `song`. */
export function formValuesFor(song: SongItem | null, status: SongStatus = "To Learn"): SongFormValues {
  if (!song) return { title: "", artist: "", status, score: "", notes: "", lyrics: "", resources: "" };
  return {
    title: song.title,
    artist: song.artist,
    status: song.status,
    score: song.score === null ? "" : String(song.score),
    notes: song.notes,
    lyrics: song.lyrics,
    resources: song.associatedResources.join("\n"),
  };
}

export interface SongDialogProps {
  open: boolean;
  editing: boolean;
  initial: SongFormValues;
  saving: boolean;
  titles: SongDialogTitles;
  onClose: () => void;
  onSave: (values: SongFormValues) => void;
}

export function SongDialog({ open, editing, initial, saving, titles, onClose, onSave }: SongDialogProps) {
  const [values, setValues] = useState<SongFormValues>(initial);
  useEffect(() => {
    // Each opening starts from the song (or from empty fields).
    // eslint-disable-next-line react-hooks/set-state-in-effect
    if (open) setValues(initial);
  }, [open, initial]);

  const set = (key: keyof SongFormValues) => (e: { target: { value: string } }) =>
    setValues((v) => ({ ...v, [key]: e.target.value }));
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const problem = firstSongFormProblem(values);
    if (problem) {
      window.alert(problem);
      return;
    }
    onSave(values);
  };

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next && !saving) onClose();
      }}
    >
      <DialogContent
        closable={!saving}
        onEscapeKeyDown={(e) => saving && e.preventDefault()}
        onPointerDownOutside={(e) => saving && e.preventDefault()}
        onInteractOutside={(e) => saving && e.preventDefault()}
      >
        <DialogHeader>
          <DialogTitle>{editing ? titles.edit : titles.add}</DialogTitle>
          <DialogDescription>
            {editing ? "Update the details for this song." : "Enter the details for the new song."}
          </DialogDescription>
        </DialogHeader>
        <form onSubmit={submit} className="grid gap-4">
          <fieldset disabled={saving} className="grid gap-4">
            <div className="grid gap-2">
              <Label htmlFor="song-title">Title</Label>
              <Input id="song-title" required value={values.title} onChange={set("title")} />
            </div>
            <div className="grid gap-2">
              <Label htmlFor="song-artist">Artist</Label>
              <Input id="song-artist" required value={values.artist} onChange={set("artist")} />
            </div>
            <div className="grid gap-2">
              <Label htmlFor="song-status">Status</Label>
              <select
                id="song-status"
                value={values.status}
                onChange={set("status")}
                className="flex h-10 w-full rounded-md border border-input bg-background px-3 py-2 text-sm"
              >
                <option value="" disabled>
                  Select status
                </option>
                {SONG_STATUSES.map((s) => (
                  <option key={s} value={s}>
                    {s}
                  </option>
                ))}
              </select>
            </div>
            <div className="grid gap-2">
              <Label htmlFor="song-score">Score (%)</Label>
              <Input
                id="song-score"
                type="number"
                inputMode="numeric"
                step="any"
                placeholder="0-100 (optional)"
                value={values.score}
                onChange={set("score")}
              />
            </div>
            <div className="grid gap-2">
              <Label htmlFor="song-notes">Notes</Label>
              <Textarea
                id="song-notes"
                rows={3}
                placeholder="Teacher notes, focus areas..."
                value={values.notes}
                onChange={set("notes")}
              />
            </div>
            <div className="grid gap-2">
              <Label htmlFor="song-lyrics">Lyrics</Label>
              <Textarea
                id="song-lyrics"
                rows={5}
                placeholder="Paste song lyrics here..."
                value={values.lyrics}
                onChange={set("lyrics")}
              />
            </div>
            <div className="grid gap-2">
              <Label htmlFor="song-resources">Resources</Label>
              <Textarea
                id="song-resources"
                rows={3}
                placeholder="Enter URLs, one per line (e.g., tabs, YouTube links)"
                value={values.resources}
                onChange={set("resources")}
              />
            </div>
          </fieldset>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={saving} onClick={onClose}>
              Cancel
            </Button>
            <Button type="submit" disabled={saving}>
              {saving && <Spinner className="h-4 w-4" />}
              {editing ? "Save Changes" : "Add Song"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
