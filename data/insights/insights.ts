// Progress insights: the server function "generateStudentInsights" and the stored `insightsHistory`.

import { callable } from "@/data/backend/functions";
import type { InsightEntry, InsightTimeRange, Role } from "@/data/types";

export interface InsightRequest {
  studentId: string;
  timeRange: InsightTimeRange;
  perspective: Role;
  customPrompt: string;
}

export const generateStudentInsights = callable<InsightRequest, { insight?: string } | null>("generateStudentInsights");

export const TIME_RANGES: { value: InsightTimeRange; label: string }[] = [
  { value: "week", label: "Last Week" },
  { value: "2-weeks", label: "Last 2 Weeks" },
  { value: "month", label: "Last Month" },
];

export const PERSPECTIVES: { value: Role; label: string }[] = [
  { value: "student", label: "For the Student" },
  { value: "teacher", label: "For the Teacher" },
];

/** The stored history, newest first by `generatedAt`. */
export function insightHistoryNewestFirst(history: unknown): InsightEntry[] {
  if (!Array.isArray(history)) return [];
  const ms = (e: InsightEntry) =>
    e.generatedAt && typeof e.generatedAt.toMillis === "function" ? e.generatedAt.toMillis() : -Infinity;
  return [...(history as InsightEntry[])].sort((a, b) => ms(b) - ms(a));
}
