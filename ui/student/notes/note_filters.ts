// Which notes a screen lists, in order: favourites only → archived → other people's private notes →
// privacy filter. The viewer is the student on the Notes screen and the teacher on Student Notes.
import type { Note } from "@/data/types";

export type PrivacyFilter = "all" | "shared" | "private";

export interface NoteFilterOptions {
  /** The signed-in viewer: only this user's private notes are ever listed. */
  viewerUid: string;
  favoritesOnly: boolean;
  showArchived: boolean;
  privacy: PrivacyFilter;
}

export type ListedNote = Pick<Note, "isPrivate" | "authorUid" | "isArchived"> & { isStarred?: boolean };

export function filterNotes<N extends ListedNote>(notes: readonly N[], o: NoteFilterOptions): N[] {
  return notes.filter((n) => {
    if (o.favoritesOnly && !n.isStarred) return false;
    if (n.isArchived && !o.showArchived) return false;
    const mine = n.authorUid === o.viewerUid;
    if (n.isPrivate && !mine) return false;
    if (o.privacy === "shared") return !n.isPrivate;
    if (o.privacy === "private") return n.isPrivate && mine;
    return true;
  });
}
