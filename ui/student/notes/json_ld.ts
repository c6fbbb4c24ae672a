// The schema.org description of the listed notes, embedded in the page.
import { toDate } from "./note_text";
import type { TimestampValue } from "@/data/types";

interface LdNote {
  title: string;
  content: string;
  labels: string[];
  authorName: string;
  createdAt: TimestampValue | null;
  updatedAt: TimestampValue | null;
}

export interface LdList {
  name: string;
  description: string;
  /** The notebook's owner, for the teacher's screen (`about`). */
  about?: string;
}

const iso = (t: TimestampValue | null) => toDate(t)?.toISOString();

export function notesJsonLd(notes: readonly LdNote[], list: LdList): Record<string, unknown> {
  return {
    "@context": "https://schema.org",
    "@type": "ItemList",
    name: list.name,
    description: list.description,
    itemListElement: notes.map((n, i) => ({
      "@type": "ListItem",
      position: i + 1,
      item: {
        "@type": "NoteDigitalDocument",
        name: n.title,
        text: n.content,
        dateCreated: iso(n.createdAt),
        dateModified: iso(n.updatedAt),
        keywords: n.labels.join(", "),
        author: { "@type": "Person", name: n.authorName || "User" },
        ...(list.about !== undefined ? { about: { "@type": "Person", name: list.about } } : {}),
      },
    })),
  };
}
