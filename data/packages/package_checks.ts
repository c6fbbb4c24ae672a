// The package template form: its values, the checks a save makes (in order) and how a template reads.

import type { AssignedPackage, LessonPackage, TimestampValue } from "@/data/types";

export interface PackageForm {
  packageName: string;
  category: string;
  lessonDuration: string;
  lessonsPerMonth: string;
  costPerLesson: string;
}

export const NEW_PACKAGE_FORM: PackageForm = {
  packageName: "",
  category: "",
  lessonDuration: "60",
  lessonsPerMonth: "4",
  costPerLesson: "",
};

export function packageFormOf(
  p: Pick<LessonPackage, "packageName" | "category" | "lessonDuration" | "lessonsPerMonth" | "costPerLesson">,
): PackageForm {
  return {
    packageName: p.packageName ?? "",
    category: p.category ?? "",
    lessonDuration: String(p.lessonDuration ?? ""),
    lessonsPerMonth: String(p.lessonsPerMonth ?? ""),
    costPerLesson: p.costPerLesson === undefined || p.costPerLesson === null ? "" : String(p.costPerLesson),
  };
}

export interface PackageValues {
  packageName: string;
  category: string;
  lessonDuration: number;
  lessonsPerMonth: number;
  costPerLesson: number;
}

export type PackageCheck = { ok: true; values: PackageValues } | { ok: false; message: string };

/** Duration and lessons are read as whole numbers, the cost as a decimal (empty is 0); checked in that order. */
export function checkPackageForm(form: PackageForm): PackageCheck {
  const duration = parseInt(form.lessonDuration, 10);
  if (!Number.isFinite(duration) || duration <= 0)
    return { ok: false, message: "Lesson duration must be a positive number." };
  const lessons = parseInt(form.lessonsPerMonth, 10);
  if (!Number.isFinite(lessons) || lessons <= 0)
    return { ok: false, message: "Lessons per month must be a positive number." };
  const costText = form.costPerLesson.trim();
  const cost = costText === "" ? 0 : parseFloat(costText);
  if (!Number.isFinite(cost) || cost < 0)
    return { ok: false, message: "Cost per lesson must be a non-negative number." };
  return {
    ok: true,
    values: {
      packageName: form.packageName,
      category: form.category,
      lessonDuration: duration,
      lessonsPerMonth: lessons,
      costPerLesson: cost,
    },
  };
}

/** A price as shown: "$" and two decimals. */
export function formatCost(cost: unknown): string {
  const n = typeof cost === "number" && Number.isFinite(cost) ? cost : 0;
  return `$${n.toFixed(2)}`;
}

/** A template as the "Assign a Package" choice lists it. */
export function packageChoiceLabel(
  p: Pick<LessonPackage, "packageName" | "lessonsPerMonth" | "lessonDuration">,
): string {
  return `${p.packageName} (${p.lessonsPerMonth} credits/mo, ${p.lessonDuration}min)`;
}

/** The copy of a template stored as a student's assigned package. */
export function assignedCopy(packageId: string, p: LessonPackage, now: TimestampValue): AssignedPackage {
  return {
    packageId,
    packageName: p.packageName,
    category: p.category ?? "",
    lessonDuration: p.lessonDuration,
    lessonsPerMonth: p.lessonsPerMonth,
    costPerLesson: typeof p.costPerLesson === "number" ? p.costPerLesson : 0,
    assignedAt: now,
  };
}
