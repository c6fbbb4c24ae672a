import { describe, expect, it } from "vitest";
import { firstSongFormProblem, parseScore, resourceLines, SCORE_MESSAGE, type SongFormValues } from "./song_checks";

describe("parseScore", () => {
  it.each([
    ["", { ok: true, score: null }],
    ["   ", { ok: true, score: null }],
    ["0", { ok: true, score: 0 }],
    ["100", { ok: true, score: 100 }],
    [" 42 ", { ok: true, score: 42 }],
    ["85%", { ok: true, score: 85 }],
    ["12.9", { ok: true, score: 12 }],
    ["101", { ok: false }],
    ["-1", { ok: false }],
    ["abc", { ok: false }],
    ["%5", { ok: false }],
  ] as const)("%j → %j", (text, want) => {
    expect(parseScore(text)).toEqual(want);
  });
});

const valid: SongFormValues = {
  title: "Song",
  artist: "Band",
  status: "To Learn",
  score: "",
  notes: "",
  lyrics: "",
  resources: "",
};

describe("firstSongFormProblem", () => {
  it.each([
    ["all valid", {}, null],
    ["score", { score: "200" }, SCORE_MESSAGE],
    ["title of 51", { title: "t".repeat(51) }, "Title cannot be longer than 50 characters."],
    ["title of 50 passes", { title: "t".repeat(50) }, null],
    ["artist", { artist: "a".repeat(51) }, "Artist name cannot be longer than 50 characters."],
    ["notes", { notes: "n".repeat(2001) }, "Notes cannot be longer than 2000 characters."],
    ["lyrics", { lyrics: "l".repeat(3001) }, "Lyrics cannot be longer than 3000 characters."],
    [
      "resources of 101 over many lines",
      { resources: "a\n".repeat(50) + "b" },
      "Resources string cannot be longer than 100 characters.",
    ],
    ["resources of 100", { resources: "r".repeat(100) }, null],
    // Order: the score is checked before the title, the title before the artist, and so on.
    ["score before title", { score: "x", title: "t".repeat(51) }, SCORE_MESSAGE],
    [
      "title before artist",
      { title: "t".repeat(51), artist: "a".repeat(51) },
      "Title cannot be longer than 50 characters.",
    ],
    [
      "artist before notes",
      { artist: "a".repeat(51), notes: "n".repeat(2001) },
      "Artist name cannot be longer than 50 characters.",
    ],
    [
      "notes before lyrics",
      { notes: "n".repeat(2001), lyrics: "l".repeat(3001) },
      "Notes cannot be longer than 2000 characters.",
    ],
    [
      "lyrics before resources",
      { lyrics: "l".repeat(3001), resources: "r".repeat(101) },
      "Lyrics cannot be longer than 3000 characters.",
    ],
  ] as const)("%s", (_name, change, want) => {
    expect(firstSongFormProblem({ ...valid, ...change })).toBe(want);
  });
});

describe("resourceLines", () => {
  it("keeps the trimmed non-empty lines", () => {
    expect(resourceLines("  https://a.example/x  \n\n \r\nhttps://b.example\n   ")).toEqual([
      "https://a.example/x",
      "https://b.example",
    ]);
    expect(resourceLines("")).toEqual([]);
  });
});
