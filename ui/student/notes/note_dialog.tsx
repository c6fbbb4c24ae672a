"use client";

// The add and edit dialog of a note: title, body, lesson date and topics, homework items, labels, privacy.
import { format } from "date-fns";
import { Plus, Trash2 } from "lucide-react";
import { useState, type FormEvent } from "react";
import type { LabelItem, NoteFormValues, NoteItem } from "@/data/notes/note_doc";
import type { HomeworkItem, NoteType } from "@/data/types";
import { Button } from "@/ui/components/button";
import { Checkbox } from "@/ui/components/checkbox";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/ui/components/dialog";
import { Input } from "@/ui/components/input";
import { Label } from "@/ui/components/label";
import { Spinner } from "@/ui/components/spinner";
import { Textarea } from "@/ui/components/textarea";
import { newHomeworkItem, noteSubmitProblem, parseTopics, toggleHomeworkItem } from "./note_fields";
import { toDate } from "./note_text";
import type { NotesWording } from "./wording";

export interface NoteDialogProps {
  open: boolean;
  type: NoteType;
  /** The note being edited, or null for a new one. */
  editing: NoteItem | null;
  labels: LabelItem[];
  wording: NotesWording;
  saving: boolean;
  onOpenChange: (open: boolean) => void;
  onSubmit: (values: NoteFormValues) => void;
}

const today = () => {
  const d = new Date();
  return new Date(d.getFullYear(), d.getMonth(), d.getDate());
};

const dateInputValue = (d: Date | null) => (d ? format(d, "yyyy-MM-dd") : "");

function fromDateInput(text: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : null;
}

export function NoteDialog(props: NoteDialogProps) {
  const { open, saving, onOpenChange } = props;
  return (
    <Dialog open={open} onOpenChange={(next) => !saving && onOpenChange(next)}>
      <DialogContent closable={!saving} className="max-h-[90vh] overflow-y-auto sm:max-w-lg">
        {open && <NoteForm {...props} />}
      </DialogContent>
    </Dialog>
  );
}

/** The dialog's fields, filled from the edited note (or cleared) each time the dialog opens. */
function NoteForm({ type, editing, labels, wording, saving, onOpenChange, onSubmit }: NoteDialogProps) {
  const [title, setTitle] = useState(editing?.title ?? "");
  const [content, setContent] = useState(editing?.content ?? "");
  const [date, setDate] = useState<Date | null>(() =>
    editing ? toDate(editing.date) : type === "lesson" ? today() : null,
  );
  const [topics, setTopics] = useState(editing?.topicsCovered?.join(", ") ?? "");
  const [items, setItems] = useState<HomeworkItem[]>(editing?.homeworkItems ?? []);
  const [newItem, setNewItem] = useState("");
  const [chosen, setChosen] = useState<string[]>(editing?.labels ?? []);
  const [isPrivate, setIsPrivate] = useState(editing?.isPrivate ?? false);

  const addItem = () => {
    const r = newHomeworkItem(newItem, Date.now());
    if ("problem" in r) {
      window.alert(r.problem);
      return;
    }
    if ("item" in r) {
      setItems((list) => [...list, r.item]);
      setNewItem("");
    }
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const problem = noteSubmitProblem(title, content, topics);
    if (problem) {
      window.alert(problem);
      return;
    }
    onSubmit({
      title,
      content: type === "homework" ? "" : content,
      type,
      labels: chosen,
      isPrivate,
      date: type === "lesson" ? date : null,
      topicsCovered: type === "lesson" ? parseTopics(topics) : [],
      homeworkItems: type === "general" ? [] : items,
    });
  };

  const hasBody = type === "general" || type === "lesson";
  const hasHomework = type === "lesson" || type === "homework";
  const heading = `${editing ? "Edit" : "Add New"} ${type} Note${wording.dialogTitleSuffix}`;

  return (
    <>
      <DialogHeader>
        <DialogTitle>{heading}</DialogTitle>
        <DialogDescription>{wording.dialogDescription}</DialogDescription>
      </DialogHeader>
      <form onSubmit={submit} className="space-y-4">
        <fieldset disabled={saving} className="space-y-4">
          <div className="space-y-1">
            <Label htmlFor="note-title">Title</Label>
            <Input
              id="note-title"
              required
              placeholder="Note Title"
              value={title}
              onChange={(e) => setTitle(e.target.value)}
            />
          </div>
          {hasBody && (
            <div className="space-y-1">
              <Label htmlFor="note-content">{type === "lesson" ? "Lesson Summary / Observations" : "Content"}</Label>
              <Textarea
                id="note-content"
                rows={3}
                placeholder={wording.contentPlaceholder}
                value={content}
                onChange={(e) => setContent(e.target.value)}
              />
            </div>
          )}
          {type === "lesson" && (
            <>
              <div className="space-y-1">
                <Label htmlFor="note-date">Date</Label>
                <p className="text-sm text-muted-foreground" data-testid="note-date-text">
                  {date ? format(date, "PPP") : "Pick a date"}
                </p>
                <Input
                  id="note-date"
                  type="date"
                  value={dateInputValue(date)}
                  onChange={(e) => setDate(fromDateInput(e.target.value))}
                />
              </div>
              <div className="space-y-1">
                <Label htmlFor="note-topics">Topics Covered (comma-separated)</Label>
                <Input
                  id="note-topics"
                  placeholder="e.g., Scales, Chord Voicings, Song Structure"
                  value={topics}
                  onChange={(e) => setTopics(e.target.value)}
                />
              </div>
            </>
          )}
          {hasHomework && (
            <div className="space-y-2">
              <Label htmlFor="note-homework">Homework Items</Label>
              <div className="flex gap-2">
                <Input
                  id="note-homework"
                  placeholder={wording.homeworkPlaceholder}
                  value={newItem}
                  onChange={(e) => setNewItem(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") {
                      e.preventDefault();
                      addItem();
                    }
                  }}
                />
                <Button
                  type="button"
                  size="icon"
                  variant="outline"
                  aria-label="Add homework item"
                  disabled={!newItem.trim()}
                  onClick={addItem}
                >
                  <Plus aria-hidden />
                </Button>
              </div>
              <ul className="space-y-1">
                {items.map((item) => (
                  <li key={item.id} className="flex items-center gap-2">
                    <Checkbox
                      id={`hw-${item.id}`}
                      checked={item.completed}
                      onCheckedChange={() => setItems((list) => toggleHomeworkItem(list, item.id))}
                    />
                    <label
                      htmlFor={`hw-${item.id}`}
                      className={item.completed ? "flex-1 text-sm line-through" : "flex-1 text-sm"}
                    >
                      {item.text}
                    </label>
                    <Button
                      type="button"
                      size="icon"
                      variant="ghost"
                      aria-label={`Remove ${item.text}`}
                      onClick={() => setItems((list) => list.filter((i) => i.id !== item.id))}
                    >
                      <Trash2 aria-hidden />
                    </Button>
                  </li>
                ))}
              </ul>
            </div>
          )}
          {labels.length > 0 && (
            <div className="space-y-2">
              <Label>Labels</Label>
              <div className="flex flex-wrap gap-3">
                {labels.map((l) => (
                  <div key={l.id} className="flex items-center gap-1.5">
                    <Checkbox
                      id={`label-${l.id}`}
                      checked={chosen.includes(l.name)}
                      onCheckedChange={(on) =>
                        setChosen((c) =>
                          on ? [...c.filter((x) => x !== l.name), l.name] : c.filter((x) => x !== l.name),
                        )
                      }
                    />
                    <label htmlFor={`label-${l.id}`} className="text-sm">
                      {l.name}
                    </label>
                  </div>
                ))}
              </div>
            </div>
          )}
          <div className="flex items-center gap-2">
            <Checkbox id="note-private" checked={isPrivate} onCheckedChange={(on) => setIsPrivate(on === true)} />
            <label htmlFor="note-private" className="text-sm">
              {wording.privateLabel}
            </label>
          </div>
        </fieldset>
        <DialogFooter>
          <Button type="button" variant="outline" disabled={saving} onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="submit" disabled={saving}>
            {saving && <Spinner className="h-4 w-4 text-current" label="Saving" />}
            {editing ? "Save Changes" : "Add Note"}
          </Button>
        </DialogFooter>
      </form>
    </>
  );
}
