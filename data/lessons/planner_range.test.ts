process.env.TZ = "Europe/Berlin";
import { format } from "date-fns";
import { describe, expect, it } from "vitest";
import { plannerRange, type PlannerMode } from "./planner_range";

const f = (d: Date) => format(d, "EEE yyyy-MM-dd HH:mm:ss.SSS");

describe("planner ranges", () => {
  it.each([
    ["daily", new Date(2026, 0, 7, 15, 30), "Wed 2026-01-07 00:00:00.000", "Wed 2026-01-07 23:59:59.999"],
    ["weekly", new Date(2026, 0, 7), "Mon 2026-01-05 00:00:00.000", "Sun 2026-01-11 23:59:59.999"],
    ["weekly", new Date(2026, 0, 11, 22), "Mon 2026-01-05 00:00:00.000", "Sun 2026-01-11 23:59:59.999"],
    ["weekly", new Date(2026, 0, 5), "Mon 2026-01-05 00:00:00.000", "Sun 2026-01-11 23:59:59.999"],
    ["weekly", new Date(2025, 11, 31), "Mon 2025-12-29 00:00:00.000", "Sun 2026-01-04 23:59:59.999"],
    ["weekly", new Date(2026, 2, 29), "Mon 2026-03-23 00:00:00.000", "Sun 2026-03-29 23:59:59.999"],
    ["monthly", new Date(2026, 1, 14), "Sun 2026-02-01 00:00:00.000", "Sat 2026-02-28 23:59:59.999"],
    ["monthly", new Date(2028, 1, 14), "Tue 2028-02-01 00:00:00.000", "Tue 2028-02-29 23:59:59.999"],
    ["monthly", new Date(2026, 11, 31, 23), "Tue 2026-12-01 00:00:00.000", "Thu 2026-12-31 23:59:59.999"],
  ] as [PlannerMode, Date, string, string][])("%s of %s", (mode, date, start, end) => {
    const r = plannerRange(mode, date);
    expect([f(r.start), f(r.end)]).toEqual([start, end]);
  });
});
