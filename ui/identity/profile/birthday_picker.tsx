"use client";

// The birthday control: a button with the picked day as a long date (or "Pick a date") that opens a small
// calendar with month and year drop-downs from 1920 to the current year.

import { format } from "date-fns";
import { CalendarDays } from "lucide-react";
import { useState } from "react";
import { Button } from "@/ui/components/button";
import { NativeSelect } from "@/ui/components/native_select";

const MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];
const FIRST_YEAR = 1920;

/** The day a stored birthday stands for (stored as midnight UTC of the day). */
function dayOf(value: Date): { y: number; m: number; d: number } {
  return { y: value.getUTCFullYear(), m: value.getUTCMonth(), d: value.getUTCDate() };
}

export function BirthdayPicker({
  id,
  value,
  disabled,
  onChange,
}: {
  id: string;
  value: Date | null;
  disabled?: boolean;
  onChange: (d: Date | null) => void;
}) {
  const [open, setOpen] = useState(false);
  const thisYear = new Date().getFullYear();
  const picked = value ? dayOf(value) : null;
  const [shown, setShown] = useState(() => picked ?? { y: thisYear - 10, m: 0, d: 1 });
  const daysInMonth = new Date(Date.UTC(shown.y, shown.m + 1, 0)).getUTCDate();
  const firstWeekday = new Date(Date.UTC(shown.y, shown.m, 1)).getUTCDay();
  const years = Array.from({ length: thisYear - FIRST_YEAR + 1 }, (_, i) => thisYear - i);
  const label = picked ? format(new Date(picked.y, picked.m, picked.d), "PPP") : "Pick a date";

  return (
    <div className="space-y-2">
      <Button
        id={id}
        type="button"
        variant="outline"
        className="w-full justify-start font-normal"
        disabled={disabled}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <CalendarDays aria-hidden className="mr-2 h-4 w-4" />
        {label}
      </Button>
      {open && !disabled && (
        <div className="rounded-md border p-3" role="group" aria-label="Birthday calendar">
          <div className="mb-2 flex gap-2">
            <NativeSelect
              aria-label="Month"
              value={shown.m}
              onChange={(e) => setShown({ ...shown, m: Number(e.target.value) })}
            >
              {MONTHS.map((m, i) => (
                <option key={m} value={i}>
                  {m}
                </option>
              ))}
            </NativeSelect>
            <NativeSelect
              aria-label="Year"
              value={shown.y}
              onChange={(e) => setShown({ ...shown, y: Number(e.target.value) })}
            >
              {years.map((y) => (
                <option key={y} value={y}>
                  {y}
                </option>
              ))}
            </NativeSelect>
          </div>
          <div className="grid grid-cols-7 gap-1 text-center text-sm">
            {["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"].map((w) => (
              <span key={w} className="text-muted-foreground">
                {w}
              </span>
            ))}
            {Array.from({ length: firstWeekday }, (_, i) => (
              <span key={`pad${i}`} />
            ))}
            {Array.from({ length: daysInMonth }, (_, i) => i + 1).map((d) => {
              const selected = picked && picked.y === shown.y && picked.m === shown.m && picked.d === d;
              return (
                <button
                  key={d}
                  type="button"
                  aria-label={format(new Date(shown.y, shown.m, d), "PPP")}
                  aria-pressed={!!selected}
                  className={`rounded p-1 hover:bg-accent ${selected ? "bg-primary text-primary-foreground" : ""}`}
                  onClick={() => {
                    onChange(new Date(Date.UTC(shown.y, shown.m, d)));
                    setOpen(false);
                  }}
                >
                  {d}
                </button>
              );
            })}
          </div>
          {value && (
            <Button
              type="button"
              variant="ghost"
              size="sm"
              className="mt-2"
              onClick={() => {
                onChange(null);
                setOpen(false);
              }}
            >
              Clear
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
