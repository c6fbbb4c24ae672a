"use client";

// A notebook's notes and labels, live, for as long as the screen shows this student's notebook.
import { useEffect, useState } from "react";
import type { LabelItem, NoteItem } from "@/data/notes/note_doc";
import { subscribeLabels, subscribeNotes } from "@/data/notes/note_store";
import { toast } from "@/ui/frame";

export interface NotebookMessages {
  notesError: string;
  labelsError: string;
  seedLog: string;
}

export interface Notebook {
  notes: NoteItem[];
  labels: LabelItem[];
  notesLoading: boolean;
  labelsLoading: boolean;
}

/** A list with the notebook it belongs to, so a list of another notebook counts as still loading. */
interface Loaded<T> {
  of: string;
  list: T[];
}

export function useNotebook(studentUid: string | null, messages: NotebookMessages): Notebook {
  const [notes, setNotes] = useState<Loaded<NoteItem> | null>(null);
  const [labels, setLabels] = useState<Loaded<LabelItem> | null>(null);
  const { notesError, labelsError, seedLog } = messages;

  useEffect(() => {
    if (!studentUid) return;
    const stopNotes = subscribeNotes(
      studentUid,
      (list) => setNotes({ of: studentUid, list }),
      (error) => {
        console.error("Error fetching notes:", error);
        toast({ title: "Error", description: notesError, variant: "destructive" });
        setNotes({ of: studentUid, list: [] });
      },
    );
    const stopLabels = subscribeLabels(
      studentUid,
      (list) => setLabels({ of: studentUid, list }),
      (error) => {
        console.error("Error fetching labels:", error);
        toast({ title: "Error", description: labelsError, variant: "destructive" });
        setLabels({ of: studentUid, list: [] });
      },
      (error) => {
        console.error(seedLog, error);
        setLabels((current) => current ?? { of: studentUid, list: [] });
      },
    );
    return () => {
      stopNotes();
      stopLabels();
    };
  }, [studentUid, notesError, labelsError, seedLog]);

  const current = <T>(l: Loaded<T> | null) => (l && l.of === studentUid ? l.list : null);
  const noteList = current(notes);
  const labelList = current(labels);
  return {
    notes: noteList ?? [],
    labels: labelList ?? [],
    notesLoading: noteList === null,
    labelsLoading: labelList === null,
  };
}
