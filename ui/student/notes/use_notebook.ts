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

export function useNotebook(studentUid: string | null, messages: NotebookMessages): Notebook {
  const [notes, setNotes] = useState<NoteItem[]>([]);
  const [labels, setLabels] = useState<LabelItem[]>([]);
  const [notesLoading, setNotesLoading] = useState(true);
  const [labelsLoading, setLabelsLoading] = useState(true);
  const { notesError, labelsError, seedLog } = messages;

  useEffect(() => {
    if (!studentUid) return;
    setNotesLoading(true);
    setLabelsLoading(true);
    const stopNotes = subscribeNotes(
      studentUid,
      (list) => {
        setNotes(list);
        setNotesLoading(false);
      },
      (error) => {
        console.error("Error fetching notes:", error);
        toast({ title: "Error", description: notesError, variant: "destructive" });
        setNotes([]);
        setNotesLoading(false);
      },
    );
    const stopLabels = subscribeLabels(
      studentUid,
      (list) => {
        setLabels(list);
        setLabelsLoading(false);
      },
      (error) => {
        console.error("Error fetching labels:", error);
        toast({ title: "Error", description: labelsError, variant: "destructive" });
        setLabels([]);
        setLabelsLoading(false);
      },
      (error) => {
        console.error(seedLog, error);
        setLabelsLoading(false);
      },
    );
    return () => {
      stopNotes();
      stopLabels();
    };
  }, [studentUid, notesError, labelsError, seedLog]);

  return { notes, labels, notesLoading, labelsLoading };
}
