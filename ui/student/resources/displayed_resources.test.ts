import { describe, expect, it } from "vitest";
import { Timestamp } from "@/backend/sdk/firestore";
import {
  INITIAL_SORT,
  compareResources,
  displayedResources,
  emptyKind,
  libraryOf,
  nextSort,
  type ViewFilters,
} from "./displayed_resources";
import type { ResourceItem } from "./resource_item";

function res(id: string, over: Partial<ResourceItem>): ResourceItem {
  return {
    id,
    title: id,
    description: "",
    labels: [],
    type: "link",
    url: "https://example.com/",
    status: "approved",
    isPrivate: false,
    isArchived: false,
    submittedByUid: "t1",
    submittedByName: "Tess",
    submitterRole: "teacher",
    submittedAt: Timestamp.fromMillis(1000),
    createdAt: Timestamp.fromMillis(1000),
    updatedAt: Timestamp.fromMillis(1000),
    ...over,
  };
}

// The library as the two listeners deliver it to student s1: shared approved ones and s1's own private one.
const teacherShared = res("teacherShared", { submittedAt: Timestamp.fromMillis(3000), labels: ["piano", "scales"] });
const studentShared = res("studentShared", { submittedByUid: "s2", submitterRole: "student", labels: ["piano"] });
const ownShared = res("ownShared", { submittedByUid: "s1", submitterRole: "student" });
const ownPrivate = res("ownPrivate", {
  submittedByUid: "s1",
  submitterRole: "student",
  isPrivate: true,
  description: "My Blues riff",
});
const library = libraryOf([teacherShared, studentShared, ownShared], [ownPrivate, ownShared]);

const base: ViewFilters = {
  role: "student",
  uid: "s1",
  favoritesOnly: false,
  favoriteIds: [],
  showFromStudents: true,
  selectedLabels: [],
  search: "",
  sort: INITIAL_SORT,
};

describe("displayedResources", () => {
  it.each<[string, Partial<ViewFilters>, string[]]>([
    ["a student showing everything", {}, ["teacherShared", "studentShared", "ownShared", "ownPrivate"]],
    ["a student with Show from students off", { showFromStudents: false }, ["teacherShared", "ownPrivate"]],
    [
      "a teacher (the students' switch has no effect)",
      { role: "teacher", uid: "t1", showFromStudents: false },
      ["teacherShared", "studentShared", "ownShared", "ownPrivate"],
    ],
    ["favourites only", { favoritesOnly: true, favoriteIds: ["studentShared", "gone"] }, ["studentShared"]],
    ["favourites only with no favourites", { favoritesOnly: true }, []],
    ["one label", { selectedLabels: ["piano"] }, ["teacherShared", "studentShared"]],
    ["two labels (all must be carried)", { selectedLabels: ["piano", "scales"] }, ["teacherShared"]],
    ["search in the description, any case", { search: "blues" }, ["ownPrivate"]],
    ["search in a label", { search: "SCAL" }, ["teacherShared"]],
    ["a search that matches nothing", { search: "zzz" }, []],
  ])("%s", (_, over, want) => {
    expect(displayedResources(library, { ...base, ...over }).map((r) => r.id)).toEqual(want);
  });

  it("drops archived resources and keeps one entry per id", () => {
    const archived = res("old", { isArchived: true });
    expect(libraryOf([teacherShared, archived], [teacherShared]).map((r) => r.id)).toEqual(["teacherShared"]);
  });
});

describe("emptyKind", () => {
  it.each<[string, Partial<ViewFilters>, string]>([
    ["a student with everything shown", {}, "empty"],
    ["a teacher", { role: "teacher", showFromStudents: false }, "empty"],
    ["a student with teachers only", { showFromStudents: false }, "no-match"],
    ["a search", { search: "x" }, "no-match"],
    ["a label", { selectedLabels: ["x"] }, "no-match"],
  ])("%s", (_, over, want) => {
    expect(emptyKind({ ...base, ...over })).toBe(want);
  });
});

describe("sorting", () => {
  const a = res("a", { title: "Alpha", labels: [] });
  const b = res("b", { title: "beta", labels: ["x"] });
  const noTitle = res("n", { title: "", labels: ["a"] });
  it.each<[string, Parameters<typeof compareResources>[2], string[]]>([
    ["title ascending", { key: "title", direction: "asc" }, ["a", "b", "n"]],
    ["title descending, missing still last", { key: "title", direction: "desc" }, ["b", "a", "n"]],
    ["labels ascending, none last", { key: "labels", direction: "asc" }, ["n", "b", "a"]],
  ])("%s", (_, sort, want) => {
    expect([noTitle, b, a].sort((x, y) => compareResources(x, y, sort)).map((r) => r.id)).toEqual(want);
  });

  it("cycles ascending then descending on one header", () => {
    const first = nextSort(INITIAL_SORT, "title");
    expect(first).toEqual({ key: "title", direction: "asc" });
    expect(nextSort(first, "title")).toEqual({ key: "title", direction: "desc" });
    expect(nextSort(nextSort(first, "title"), "labels")).toEqual({ key: "labels", direction: "asc" });
  });
});
