import { describe, expect, it } from "vitest";
import { filterRoster, needsProfile, rosterRow, sortRoster, type RosterRow } from "./roster";

const NOW = new Date(2026, 0, 5, 9, 0);
const at = (d: Date) => ({ toDate: () => d });

describe("roster rows", () => {
  it.each([
    {
      name: "the link's own fields win",
      link: { studentName: "Ana", studentEmail: "ana@x.org" },
      profile: { displayName: "Other", email: "o@x.org" },
      want: ["Ana", "ana@x.org"],
    },
    {
      name: "the profile fills what the link lacks",
      link: { studentName: "Ana" },
      profile: { displayName: "Other", email: "o@x.org" },
      want: ["Ana", "o@x.org"],
    },
    {
      name: "an empty link name falls back",
      link: { studentName: "", studentEmail: "a@x.org" },
      profile: { displayName: "Pat" },
      want: ["Pat", "a@x.org"],
    },
    { name: "missing profile: N/A", link: {}, profile: null, want: ["N/A", "N/A"] },
  ])("$name", ({ link, profile, want }) => {
    const row = rosterRow("s1", link, profile, NOW);
    expect([row.name, row.email]).toEqual(want);
  });

  it.each([
    [{ studentName: "A", studentEmail: "a@x" }, false],
    [{ studentName: "A" }, true],
    [{ studentEmail: "a@x" }, true],
    [{}, true],
  ])("link %j needs the profile: %s", (link, needed) => {
    expect(needsProfile(link)).toBe(needed);
  });

  it("a link without a time shows the moment the row was built", () => {
    expect(rosterRow("s1", {}, null, NOW).linkedAt).toEqual(NOW);
    const linked = new Date(2025, 11, 1);
    expect(rosterRow("s1", { linkedAt: at(linked) }, null, NOW).linkedAt).toEqual(linked);
  });
});

const row = (id: string, name: string, email: string): RosterRow => ({ id, name, email, linkedAt: NOW });
const ROWS = [
  row("1", "Zoe Park", "zoe@x.org"),
  row("2", "N/A", "N/A"),
  row("3", "anna Bell", "ANNA@school.org"),
  row("4", "Mia", "mia.moon@x.org"),
];

describe("roster order and search", () => {
  it("sorts by name, N/A among the others", () => {
    expect(sortRoster(ROWS).map((r) => r.name)).toEqual(["anna Bell", "Mia", "N/A", "Zoe Park"]);
  });

  it.each([
    ["", ["1", "2", "3", "4"]],
    ["ZOE", ["1"]],
    ["school", ["3"]],
    ["MOON", ["4"]],
    ["a", ["1", "2", "3", "4"]],
    ["n/a", ["2"]],
    ["nobody", []],
  ])("search %j keeps %j", (search, ids) => {
    expect(filterRoster(ROWS, search).map((r) => r.id)).toEqual(ids);
  });
});
