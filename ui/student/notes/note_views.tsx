"use client";

// The notes as a grid of cards or as a table, shared by both notes screens.
import { format } from "date-fns";
import { ArrowUpDown, Archive, ArchiveRestore, Lock, MoreVertical, Pencil, Star, Trash2 } from "lucide-react";
import type { NoteItem } from "@/data/notes/note_doc";
import { Badge } from "@/ui/components/badge";
import { Button } from "@/ui/components/button";
import { cn } from "@/ui/components/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/ui/components/dropdown_menu";
import { Spinner } from "@/ui/components/spinner";
import type { NoteSort } from "./note_sort";
import { capitalised, dayText, noteSnippet, shownLabels, tableLabels, toDate } from "./note_text";

export interface NoteViewProps {
  notes: NoteItem[];
  knownLabels: ReadonlySet<string>;
  busy: boolean;
  onEdit: (note: NoteItem) => void;
  onArchive: (note: NoteItem) => void;
  onDelete: (note: NoteItem) => void;
  /** The student's screen: the star button and the note being starred. */
  onStar?: (note: NoteItem) => void;
  starring?: string | null;
}

function NoteMenu({
  note,
  busy,
  onEdit,
  onArchive,
  onDelete,
}: Pick<NoteViewProps, "busy" | "onEdit" | "onArchive" | "onDelete"> & { note: NoteItem }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon" disabled={busy} aria-label="Open menu">
          <MoreVertical aria-hidden />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem onSelect={() => onEdit(note)}>
          <Pencil aria-hidden /> Edit
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={() => onArchive(note)}>
          {note.isArchived ? <ArchiveRestore aria-hidden /> : <Archive aria-hidden />}{" "}
          {note.isArchived ? "Unarchive" : "Archive"}
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={() => onDelete(note)} className="text-destructive">
          <Trash2 aria-hidden /> Delete
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function StarButton({
  note,
  onStar,
  starring,
}: {
  note: NoteItem;
  onStar: (n: NoteItem) => void;
  starring?: string | null;
}) {
  const running = starring === note.id;
  return (
    <Button
      variant="ghost"
      size="icon"
      aria-label={note.isStarred ? "Unstar note" : "Star note"}
      aria-pressed={note.isStarred}
      disabled={running}
      onClick={() => onStar(note)}
    >
      {running ? (
        <Spinner className="h-4 w-4" label="Saving" />
      ) : (
        <Star aria-hidden className={note.isStarred ? "fill-amber-400 text-amber-500" : ""} />
      )}
    </Button>
  );
}

function updatedText(note: NoteItem): string {
  const d = toDate(note.updatedAt) ?? new Date();
  return `${format(d, "MMM d, yyyy, ")}${format(d, "p")}`;
}

export function NotesGrid(p: NoteViewProps) {
  return (
    <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3" data-testid="notes-grid">
      {p.notes.map((note) => {
        const date = dayText(note.date);
        const labels = shownLabels(note.labels, p.knownLabels);
        return (
          <article
            key={note.id}
            data-testid="note-card"
            aria-label={note.title}
            className={cn(
              "flex flex-col rounded-lg border bg-card p-4 shadow-sm",
              note.isArchived && "opacity-60",
              note.isPrivate && "bg-muted/60",
              note.isStarred && p.onStar && "border-amber-400",
            )}
          >
            <header className="flex items-start gap-2">
              {note.isPrivate && <Lock aria-label="Private" className="mt-1 h-4 w-4 shrink-0" />}
              <h3 className="flex-1 break-words font-semibold">{note.title}</h3>
              {note.isArchived && <Badge variant="secondary">Archived</Badge>}
              {p.onStar && <StarButton note={note} onStar={p.onStar} starring={p.starring} />}
              <NoteMenu note={note} busy={p.busy} onEdit={p.onEdit} onArchive={p.onArchive} onDelete={p.onDelete} />
            </header>
            <p className="text-xs text-muted-foreground">
              {`By: ${note.authorName || "Unknown"} | Type: ${capitalised(note.type)}${date ? ` | Date: ${date}` : ""}`}
            </p>
            <div className="mt-2 flex-1 space-y-2 text-sm">
              {note.content && <p className="whitespace-pre-wrap">{note.content}</p>}
              {note.type === "lesson" && (note.topicsCovered?.length ?? 0) > 0 && (
                <div>
                  <p className="font-medium">Topics:</p>
                  <p>{note.topicsCovered!.join(", ")}</p>
                </div>
              )}
              {(note.type === "lesson" || note.type === "homework") && (note.homeworkItems?.length ?? 0) > 0 && (
                <div>
                  <p className="font-medium">Homework:</p>
                  <ul className="list-disc pl-5">
                    {note.homeworkItems!.map((i) => (
                      <li key={i.id} className={i.completed ? "line-through" : ""}>
                        {i.text}
                      </li>
                    ))}
                  </ul>
                </div>
              )}
              {labels.length > 0 && (
                <div className="flex flex-wrap gap-1">
                  {labels.map((l) => (
                    <Badge key={l} variant="outline">
                      {l}
                    </Badge>
                  ))}
                </div>
              )}
            </div>
            <footer className="mt-3 text-xs text-muted-foreground">Last updated: {updatedText(note)}</footer>
          </article>
        );
      })}
    </div>
  );
}

export interface NotesTableProps<K extends string> extends NoteViewProps {
  sort: NoteSort<string>;
  columns: { key: K; label: string; sortable: boolean; className?: string }[];
  onSort: (key: K) => void;
  /** The teacher's table has an Author column. */
  showAuthor?: boolean;
}

export function NotesTable<K extends string>(p: NotesTableProps<K>) {
  const head = (c: NotesTableProps<K>["columns"][number]) => {
    if (!c.sortable) return c.label;
    const mark = p.sort.key === c.key ? (p.sort.direction === "asc" ? " ▲" : " ▼") : null;
    return (
      <button type="button" className="inline-flex items-center gap-1 font-medium" onClick={() => p.onSort(c.key)}>
        {c.label}
        {mark ?? <ArrowUpDown aria-hidden className="h-3 w-3 opacity-40" />}
      </button>
    );
  };
  return (
    <div className="overflow-x-auto rounded-lg border">
      <table className="w-full text-sm" data-testid="notes-table">
        <thead className="bg-muted/50 text-left">
          <tr>
            {p.onStar && <th className="hidden w-10 px-2 py-2 md:table-cell" aria-label="Favorite" />}
            {p.columns.map((c) => (
              <th key={c.key} className={cn("px-3 py-2", c.className)}>
                {head(c)}
              </th>
            ))}
            <th className="px-3 py-2 text-right">Actions</th>
          </tr>
        </thead>
        <tbody>
          {p.notes.map((note) => {
            const { badges, more } = tableLabels(note.labels, p.knownLabels);
            return (
              <tr
                key={note.id}
                data-testid="note-row"
                className={cn(
                  "border-t",
                  note.isArchived && "opacity-60",
                  (note.isPrivate || (p.onStar && note.isStarred)) && "bg-muted/40",
                )}
              >
                {p.onStar && (
                  <td className="hidden px-2 py-1 md:table-cell">
                    <StarButton note={note} onStar={p.onStar} starring={p.starring} />
                  </td>
                )}
                {p.columns.map((c) => (
                  <td key={c.key} className={cn("px-3 py-2", c.className)}>
                    {c.key === "title" && (
                      <span className="inline-flex items-center gap-1">
                        {note.isPrivate && <Lock aria-label="Private" className="h-3.5 w-3.5" />}
                        {note.title}
                      </span>
                    )}
                    {c.key === "authorName" && (note.authorName || "Unknown")}
                    {c.key === "date" && (dayText(note.date) ?? "N/A")}
                    {c.key === "snippet" && noteSnippet(note)}
                    {c.key === "labels" && (
                      <span className="flex flex-wrap gap-1">
                        {badges.map((l) => (
                          <Badge key={l} variant="outline">
                            {l}
                          </Badge>
                        ))}
                        {more > 0 && <Badge variant="secondary">+{more}</Badge>}
                      </span>
                    )}
                  </td>
                ))}
                <td className="px-3 py-1 text-right">
                  <NoteMenu note={note} busy={p.busy} onEdit={p.onEdit} onArchive={p.onArchive} onDelete={p.onDelete} />
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
