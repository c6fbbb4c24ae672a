import { describe, expect, it } from "vitest";
import { nextSort, sortSongs, type SongSortKey, type SortDirection } from "./song_sort";

interface Row {
  title: string;
  artist?: string;
  status: string;
  score: number | null;
  updatedAt?: Date;
}

const rows: Row[] = [
  { title: "banana", artist: "Zed", status: "To Learn", score: 50, updatedAt: new Date(2000) },
  { title: "Apple", status: "Mastered", score: null, updatedAt: new Date(3000) },
  { title: "cherry", artist: "abba", status: "Learning", score: 0 },
  { title: "Éclair", artist: "Émile", status: "Priority", score: 100, updatedAt: new Date(1000) },
];

describe("sortSongs", () => {
  it.each([
    ["title", "asc", ["Apple", "banana", "cherry", "Éclair"]],
    ["title", "desc", ["Éclair", "cherry", "banana", "Apple"]],
    ["artist", "asc", ["cherry", "Éclair", "banana", "Apple"]],
    ["artist", "desc", ["banana", "Éclair", "cherry", "Apple"]],
    // Status sorts alphabetically, not in board order.
    ["status", "asc", ["cherry", "Apple", "Éclair", "banana"]],
    ["score", "asc", ["cherry", "banana", "Éclair", "Apple"]],
    ["score", "desc", ["Éclair", "banana", "cherry", "Apple"]],
    ["updatedAt", "desc", ["Apple", "banana", "Éclair", "cherry"]],
    ["updatedAt", "asc", ["Éclair", "banana", "Apple", "cherry"]],
  ] as const)("by %s %s, missing values last", (key, direction, titles) => {
    expect(
      sortSongs(rows, { key: key as SongSortKey, direction: direction as SortDirection }).map((r) => r.title),
    ).toEqual(titles);
  });

  it("leaves the input order alone", () => {
    const before = rows.map((r) => r.title);
    sortSongs(rows, { key: "title", direction: "asc" });
    expect(rows.map((r) => r.title)).toEqual(before);
  });
});

describe("nextSort", () => {
  it.each([
    [{ key: "updatedAt", direction: "desc" }, "title", { key: "title", direction: "asc" }],
    [{ key: "title", direction: "asc" }, "title", { key: "title", direction: "desc" }],
    [{ key: "title", direction: "desc" }, "title", { key: "title", direction: "asc" }],
    [{ key: "title", direction: "asc" }, "score", { key: "score", direction: "asc" }],
  ] as const)("%j, click %s → %j", (current, key, want) => {
    expect(nextSort(current, key)).toEqual(want);
  });
});
