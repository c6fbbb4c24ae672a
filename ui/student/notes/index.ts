// What the notes screens share with the teacher's Student Notes screen.
export { NoteDialog } from "./note_dialog";
export { LabelsDialog } from "./labels_dialog";
export { NotesGrid, NotesTable } from "./note_views";
export { AddNoteMenu, FiltersMenu, type ViewMode } from "./notes_toolbar";
export { filterNotes, type PrivacyFilter } from "./note_filters";
export { sortMissingLast, nextSort, type NoteSort } from "./note_sort";
export { notesJsonLd } from "./json_ld";
export { useNotebook } from "./use_notebook";
export { EmptyNotes } from "./empty_notes";
export { teacherWording } from "./wording";
