"use client";

// A month calendar for picking one day, with an optional mark under each day and days that may be disabled.
import { addMonths, format, isSameDay, isSameMonth, startOfMonth } from "date-fns";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { useState, type ReactNode } from "react";
import { cn } from "@/ui/components/cn";
import { monthGrid } from "./month_grid";

export interface MarkedCalendarProps {
  selected: Date | null;
  /** Called with the chosen day, or null when the selected day is chosen again (cleared). */
  onSelect: (day: Date | null) => void;
  disabled?: (day: Date) => boolean;
  /** Drawn inside the day's cell (markers). */
  mark?: (day: Date, selected: boolean) => ReactNode;
  /** Whether choosing the selected day again clears it. */
  clearable?: boolean;
  label?: string;
}

const WEEKDAYS = ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"];

export function MarkedCalendar({
  selected,
  onSelect,
  disabled,
  mark,
  clearable = true,
  label = "Calendar",
}: MarkedCalendarProps) {
  const [month, setMonth] = useState(() => startOfMonth(selected ?? new Date()));
  const today = new Date();
  return (
    <div className="w-fit rounded-md border p-3" role="group" aria-label={label}>
      <div className="mb-2 flex items-center justify-between">
        <button
          type="button"
          className="rounded p-1 hover:bg-accent"
          aria-label="Previous month"
          onClick={() => setMonth((m) => addMonths(m, -1))}
        >
          <ChevronLeft className="h-4 w-4" />
        </button>
        <div className="text-sm font-medium" aria-live="polite">
          {format(month, "MMMM yyyy")}
        </div>
        <button
          type="button"
          className="rounded p-1 hover:bg-accent"
          aria-label="Next month"
          onClick={() => setMonth((m) => addMonths(m, 1))}
        >
          <ChevronRight className="h-4 w-4" />
        </button>
      </div>
      <table className="border-collapse">
        <thead>
          <tr>
            {WEEKDAYS.map((d) => (
              <th key={d} className="h-8 w-9 text-xs font-normal text-muted-foreground">
                {d}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {monthGrid(month).map((week) => (
            <tr key={week[0].toISOString()}>
              {week.map((day) => {
                const isSelected = !!selected && isSameDay(day, selected);
                const off = disabled?.(day) ?? false;
                return (
                  <td key={day.toISOString()} className="p-0 text-center">
                    <button
                      type="button"
                      data-day={format(day, "yyyy-MM-dd")}
                      aria-label={format(day, "EEEE, MMMM d, yyyy")}
                      aria-pressed={isSelected}
                      disabled={off}
                      onClick={() => onSelect(isSelected && clearable ? null : day)}
                      className={cn(
                        "relative h-9 w-9 rounded-md text-sm",
                        !isSameMonth(day, month) && "text-muted-foreground opacity-50",
                        isSameDay(day, today) && !isSelected && "bg-accent text-accent-foreground",
                        isSelected && "bg-primary text-primary-foreground",
                        off ? "cursor-not-allowed opacity-40" : "hover:bg-accent",
                      )}
                    >
                      {format(day, "d")}
                      {mark?.(day, isSelected)}
                    </button>
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
