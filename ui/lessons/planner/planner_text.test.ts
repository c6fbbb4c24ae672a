process.env.TZ = "Europe/Berlin";
import { describe, expect, it } from "vitest";
import type { PlannerMode } from "@/data/lessons/planner_range";
import { plannerDescription, plannerEmpty } from "./planner_text";

const sunday = new Date(2026, 0, 11);

describe("planner texts", () => {
  it.each([
    ["daily", sunday, null, "Select a date below to view daily bookings.", "No confirmed bookings for Jan 11, 2026."],
    [
      "daily",
      null,
      null,
      "Select a date below to view daily bookings.",
      "No confirmed bookings for the selected date.",
    ],
    [
      "weekly",
      sunday,
      "Ann",
      "Showing bookings for the week of Jan 5 - Jan 11, 2026.",
      "No confirmed bookings for the week of Jan 5 with Ann.",
    ],
    [
      "weekly",
      new Date(2025, 11, 31),
      null,
      "Showing bookings for the week of Dec 29 - Jan 4, 2026.",
      "No confirmed bookings for the week of Dec 29.",
    ],
    [
      "monthly",
      sunday,
      null,
      "Showing bookings for the month of January 2026.",
      "No confirmed bookings for the month of January 2026.",
    ],
  ] as [PlannerMode, Date | null, string | null, string, string][])(
    "%s of %s",
    (mode, date, name, description, empty) => {
      expect([plannerDescription(mode, date), plannerEmpty(mode, date, name)]).toEqual([description, empty]);
    },
  );
});
