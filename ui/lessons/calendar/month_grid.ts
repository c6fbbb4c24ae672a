// The days a month view shows: whole weeks from Sunday, covering the month.
import { addDays, endOfMonth, endOfWeek, startOfMonth, startOfWeek } from "date-fns";

export function monthGrid(month: Date): Date[][] {
  const first = startOfWeek(startOfMonth(month));
  const last = endOfWeek(endOfMonth(month));
  const weeks: Date[][] = [];
  for (let d = first; d.getTime() <= last.getTime();) {
    const week: Date[] = [];
    for (let i = 0; i < 7; i++) {
      week.push(d);
      d = addDays(d, 1);
    }
    weeks.push(week);
  }
  return weeks;
}
