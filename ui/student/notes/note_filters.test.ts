import { describe, expect, it } from "vitest";
import { filterNotes, type PrivacyFilter } from "./note_filters";

const ME = "student";
const TEACHER = "teacher";
// One note of each kind: starred or not, archived or not, shared, mine-private, others'-private.
const NOTES = [
  { id: "shared", isPrivate: false, authorUid: TEACHER, isArchived: false, isStarred: false },
  { id: "shared-starred", isPrivate: false, authorUid: ME, isArchived: false, isStarred: true },
  { id: "shared-archived", isPrivate: false, authorUid: ME, isArchived: true, isStarred: false },
  { id: "mine-private", isPrivate: true, authorUid: ME, isArchived: false, isStarred: false },
  { id: "mine-private-archived-starred", isPrivate: true, authorUid: ME, isArchived: true, isStarred: true },
  { id: "theirs-private", isPrivate: true, authorUid: TEACHER, isArchived: false, isStarred: true },
  { id: "theirs-private-archived", isPrivate: true, authorUid: TEACHER, isArchived: true, isStarred: false },
  { id: "no-star-field", isPrivate: false, authorUid: TEACHER, isArchived: false },
];

// [favouritesOnly, showArchived, privacy, listed ids]
const CASES: [boolean, boolean, PrivacyFilter, string[]][] = [
  [false, false, "all", ["shared", "shared-starred", "mine-private", "no-star-field"]],
  [false, false, "shared", ["shared", "shared-starred", "no-star-field"]],
  [false, false, "private", ["mine-private"]],
  [
    false,
    true,
    "all",
    ["shared", "shared-starred", "shared-archived", "mine-private", "mine-private-archived-starred", "no-star-field"],
  ],
  [false, true, "shared", ["shared", "shared-starred", "shared-archived", "no-star-field"]],
  [false, true, "private", ["mine-private", "mine-private-archived-starred"]],
  [true, false, "all", ["shared-starred"]],
  [true, false, "shared", ["shared-starred"]],
  [true, false, "private", []],
  [true, true, "all", ["shared-starred", "mine-private-archived-starred"]],
  [true, true, "shared", ["shared-starred"]],
  [true, true, "private", ["mine-private-archived-starred"]],
];

describe("filterNotes", () => {
  it.each(CASES)("favourites %s, archived %s, privacy %s", (favoritesOnly, showArchived, privacy, want) => {
    const got = filterNotes(NOTES, { viewerUid: ME, favoritesOnly, showArchived, privacy }).map((n) => n.id);
    expect(got).toEqual(want);
  });

  it("never lists another author's private note for either viewer, under any filter", () => {
    for (const viewer of [ME, TEACHER]) {
      for (const [favoritesOnly, showArchived, privacy] of CASES) {
        const got = filterNotes(NOTES, { viewerUid: viewer, favoritesOnly, showArchived, privacy });
        expect(got.filter((n) => n.isPrivate && n.authorUid !== viewer)).toEqual([]);
      }
    }
  });

  it("shows the teacher the teacher's own private notes", () => {
    const got = filterNotes(NOTES, {
      viewerUid: TEACHER,
      favoritesOnly: false,
      showArchived: true,
      privacy: "private",
    }).map((n) => n.id);
    expect(got).toEqual(["theirs-private", "theirs-private-archived"]);
  });
});
