import { describe, expect, it } from "vitest";
import { Timestamp } from "@/backend/sdk/firestore/timestamp";
import {
  assignedCopy,
  checkPackageForm,
  formatCost,
  NEW_PACKAGE_FORM,
  packageChoiceLabel,
  type PackageForm,
} from "./package_checks";

const form = (over: Partial<PackageForm>): PackageForm => ({ ...NEW_PACKAGE_FORM, packageName: "Std", ...over });
const DURATION = "Lesson duration must be a positive number.";
const LESSONS = "Lessons per month must be a positive number.";
const COST = "Cost per lesson must be a non-negative number.";

describe("checkPackageForm, in order", () => {
  it.each([
    {
      name: "all three bad: duration first",
      f: form({ lessonDuration: "0", lessonsPerMonth: "-1", costPerLesson: "-5" }),
      message: DURATION,
    },
    {
      name: "lessons and cost bad: lessons first",
      f: form({ lessonsPerMonth: "", costPerLesson: "-5" }),
      message: LESSONS,
    },
    { name: "cost negative", f: form({ costPerLesson: "-0.01" }), message: COST },
    { name: "cost not a number", f: form({ costPerLesson: "abc" }), message: COST },
    { name: "duration not a number", f: form({ lessonDuration: "abc" }), message: DURATION },
  ])("$name", ({ f, message }) => expect(checkPackageForm(f)).toEqual({ ok: false, message }));
  it.each([
    {
      name: "defaults, empty cost is 0",
      f: form({}),
      values: { lessonDuration: 60, lessonsPerMonth: 4, costPerLesson: 0 },
    },
    {
      name: "whole numbers read from decimals",
      f: form({ lessonDuration: "45.9", lessonsPerMonth: "2", costPerLesson: "49.5" }),
      values: { lessonDuration: 45, lessonsPerMonth: 2, costPerLesson: 49.5 },
    },
    { name: "zero cost", f: form({ costPerLesson: "0" }), values: { costPerLesson: 0 } },
  ])("$name", ({ f, values }) => {
    const got = checkPackageForm(f);
    expect(got.ok).toBe(true);
    if (got.ok) expect(got.values).toMatchObject(values);
  });
});

describe("package texts", () => {
  it.each([
    { cost: 0, want: "$0.00" },
    { cost: 49.5, want: "$49.50" },
    { cost: undefined, want: "$0.00" },
  ])("cost $cost", ({ cost, want }) => expect(formatCost(cost)).toBe(want));
  it("choice label", () =>
    expect(packageChoiceLabel({ packageName: "Std", lessonsPerMonth: 4, lessonDuration: 60 })).toBe(
      "Std (4 credits/mo, 60min)",
    ));
  it("assigned copy keeps the template's values and the id", () => {
    const now = Timestamp.fromMillis(9);
    const tpl = {
      teacherId: "t",
      packageName: "Std",
      category: "",
      lessonDuration: 30,
      lessonsPerMonth: 2,
      costPerLesson: 10,
      createdAt: now,
      updatedAt: now,
    };
    expect(assignedCopy("p1", tpl, now)).toEqual({
      packageId: "p1",
      packageName: "Std",
      category: "",
      lessonDuration: 30,
      lessonsPerMonth: 2,
      costPerLesson: 10,
      assignedAt: now,
    });
  });
});
