import { describe, expect, it } from "vitest";
import { Timestamp } from "@/backend/sdk/firestore/timestamp";
import type { Goal } from "@/data/types";
import { applyGoalChange, goalListState, visibleGoals } from "./goals";

const t0 = Timestamp.fromMillis(1_000);
const goal = (id: string, isArchived = false): Goal => ({
  id,
  title: `G${id}`,
  content: "",
  createdAt: t0,
  updatedAt: t0,
  isArchived,
});

describe("goal filters", () => {
  const rows = [
    { name: "no goals, switch off", goals: [], show: false, state: "none", visible: [] },
    { name: "no goals, switch on", goals: [], show: true, state: "none-archived-shown", visible: [] },
    { name: "all archived, switch off", goals: [goal("1", true)], show: false, state: "filtered", visible: [] },
    { name: "all archived, switch on", goals: [goal("1", true)], show: true, state: "list", visible: ["1"] },
    {
      name: "mixed, switch off keeps stored order",
      goals: [goal("2"), goal("1", true), goal("3")],
      show: false,
      state: "list",
      visible: ["2", "3"],
    },
    { name: "mixed, switch on", goals: [goal("2"), goal("1", true)], show: true, state: "list", visible: ["2", "1"] },
  ] as const;
  it.each(rows)("$name", ({ goals, show, state, visible }) => {
    expect(goalListState(goals, show)).toBe(state);
    expect(visibleGoals(goals, show).map((g) => g.id)).toEqual(visible);
  });
});

describe("applyGoalChange", () => {
  const now = Timestamp.fromMillis(5_000);
  const stored = [goal("1"), goal("2")];
  it("adds after the stored goals, keeping one added meanwhile", () => {
    const got = applyGoalChange(stored, { kind: "add", title: "Scales", content: "daily" }, now)!;
    expect(got.map((g) => g.id)).toEqual(["1", "2", "5000"]);
    expect(got[2]).toMatchObject({
      title: "Scales",
      content: "daily",
      isArchived: false,
      createdAt: now,
      updatedAt: now,
    });
  });
  it("never reuses a stored id", () => {
    expect(applyGoalChange([goal("5000")], { kind: "add", title: "x", content: "" }, now)!.map((g) => g.id)).toEqual([
      "5000",
      "5001",
    ]);
  });
  it.each([
    {
      change: { kind: "edit", id: "2", title: "New", content: "c" },
      want: { id: "2", title: "New", content: "c", updatedAt: now, createdAt: t0 },
    },
    { change: { kind: "archive", id: "2", archived: true }, want: { id: "2", isArchived: true, updatedAt: now } },
  ] as const)("$change.kind changes only its goal", ({ change, want }) => {
    const got = applyGoalChange(stored, change, now)!;
    expect(got[0]).toBe(stored[0]);
    expect(got[1]).toMatchObject(want);
  });
  it("deletes only the named goal", () => {
    expect(applyGoalChange(stored, { kind: "delete", id: "1" }, now)!.map((g) => g.id)).toEqual(["2"]);
  });
  it.each(["edit", "archive", "delete"] as const)("%s of a goal removed meanwhile is refused", (kind) => {
    const change =
      kind === "edit"
        ? { kind, id: "9", title: "a", content: "" }
        : kind === "archive"
          ? { kind, id: "9", archived: true }
          : { kind, id: "9" };
    expect(applyGoalChange(stored, change, now)).toBeNull();
  });
});
