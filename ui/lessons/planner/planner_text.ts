// The planner's descriptions and empty texts.
import { format } from "date-fns";
import { plannerRange, type PlannerMode } from "@/data/lessons/planner_range";

export function plannerDescription(mode: PlannerMode, date: Date | null): string {
  if (mode === "daily" || !date) return "Select a date below to view daily bookings.";
  const r = plannerRange(mode, date);
  if (mode === "weekly")
    return `Showing bookings for the week of ${format(r.start, "MMM d")} - ${format(r.end, "MMM d, yyyy")}.`;
  return `Showing bookings for the month of ${format(r.start, "MMMM yyyy")}.`;
}

export function plannerEmpty(mode: PlannerMode, date: Date | null, studentName: string | null): string {
  let what: string;
  if (mode === "daily") what = date ? format(date, "MMM d, yyyy") : "the selected date";
  else if (mode === "weekly")
    what = date ? "the week of " + format(plannerRange("weekly", date).start, "MMM d") : "the selected week";
  else what = date ? "the month of " + format(date, "MMMM yyyy") : "the selected month";
  return "No confirmed bookings for " + what + (studentName ? " with " + studentName : "") + ".";
}
