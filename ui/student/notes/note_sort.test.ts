import { describe, expect, it } from "vitest";
import { Timestamp } from "@/backend/sdk/firestore";
import { nextSort, sortMissingLast } from "./note_sort";

const at = (ms: number) => Timestamp.fromMillis(ms);
const NOTES = [
  { id: "b", title: "banana", date: at(2000), n: 10, x: true },
  { id: "none", title: undefined, date: null, n: undefined, x: undefined },
  { id: "A", title: "Apple", date: at(3000), n: 9, x: false },
  { id: "c", title: "cherry", date: at(1000), n: 100, x: true },
];

describe("sortMissingLast", () => {
  it.each([
    ["title", "asc", ["A", "b", "c", "none"]],
    ["title", "desc", ["c", "b", "A", "none"]],
    ["date", "asc", ["c", "b", "A", "none"]],
    ["date", "desc", ["A", "b", "c", "none"]],
    ["n", "asc", ["A", "b", "c", "none"]],
    ["n", "desc", ["c", "b", "A", "none"]],
    ["x", "asc", ["A", "b", "c", "none"]],
  ] as const)("by %s %s", (key, dir, want) => {
    expect(sortMissingLast(NOTES, (n) => n[key], dir, new Intl.Collator("en")).map((n) => n.id)).toEqual(want);
  });

  it("keeps the incoming order among equal and among missing values", () => {
    const items = [{ id: 1 }, { id: 2, v: 1 }, { id: 3 }, { id: 4, v: 1 }];
    expect(sortMissingLast(items, (i) => i.v, "desc").map((i) => i.id)).toEqual([2, 4, 1, 3]);
  });

  it("does not change the list it is given", () => {
    const items = [{ v: 2 }, { v: 1 }];
    sortMissingLast(items, (i) => i.v, "asc");
    expect(items).toEqual([{ v: 2 }, { v: 1 }]);
  });
});

describe("nextSort", () => {
  it.each([
    [{ key: "title", direction: "asc" }, "title", { key: "title", direction: "desc" }],
    [{ key: "title", direction: "desc" }, "title", { key: "title", direction: "asc" }],
    [{ key: "updatedAt", direction: "desc" }, "date", { key: "date", direction: "asc" }],
    [{ key: "date", direction: "asc" }, "title", { key: "title", direction: "asc" }],
  ] as const)("from %j a click on %s gives %j", (current, clicked, want) => {
    expect(nextSort<string>(current, clicked)).toEqual(want);
  });
});
