// The planner's ranges: a day, a week from Monday to Sunday, or a month, each to its last millisecond.
import { endOfDay, endOfMonth, endOfWeek, startOfDay, startOfMonth, startOfWeek } from "date-fns";

export type PlannerMode = "daily" | "weekly" | "monthly";

export function plannerRange(mode: PlannerMode, date: Date): { start: Date; end: Date } {
  switch (mode) {
    case "daily":
      return { start: startOfDay(date), end: endOfDay(date) };
    case "weekly":
      return { start: startOfWeek(date, { weekStartsOn: 1 }), end: endOfWeek(date, { weekStartsOn: 1 }) };
    case "monthly":
      return { start: startOfMonth(date), end: endOfMonth(date) };
  }
}
