// The outcome of a student's lesson request over one or more weeks, as the toast reports it.
import { format } from "date-fns";

export type WeekOutcome =
  | { kind: "requested"; week: number; day: Date }
  | { kind: "past-date"; week: number; day: Date }
  | { kind: "past-time"; week: number; day: Date }
  | { kind: "not-available"; week: number; day: Date }
  | { kind: "error"; week: number; day: Date };

export interface RequestSummary {
  title: "Request Submitted!" | "Request Failed";
  description: string;
  destructive: boolean;
  durationMs: number;
}

/** The summary line of a week that was not requested, or null for a requested week. */
export function weekLine(o: WeekOutcome): string | null {
  const head = `Week ${o.week + 1} (${format(o.day, "MMM d")}): `;
  switch (o.kind) {
    case "requested":
      return null;
    case "past-date":
      return head + "Skipped (past date).";
    case "past-time":
      return "Main slot: Skipped (past time).";
    case "not-available":
      return head + "Slot not available.";
    case "error":
      return head + "Error checking availability.";
  }
}

/**
 * The toast for a request of `weeks` weeks: `multiWeek` when the "Request multiple weeks?" box was ticked
 * (whatever the number of weeks), `creditsApply` while the packages flag is on.
 */
export function summarizeRequest(
  outcomes: readonly WeekOutcome[],
  opts: { multiWeek: boolean; weeks: number; creditsApply: boolean; note: string },
): RequestSummary {
  const requested = outcomes.filter((o) => o.kind === "requested").length;
  const lines = outcomes.map(weekLine).filter((l): l is string => l !== null);
  const durationMs = opts.multiWeek ? 10_000 : 6_000;
  if (requested === 0) {
    const detail = opts.multiWeek ? "Details: " + lines.join(" ") : "Selected slot may no longer be available.";
    return {
      title: "Request Failed",
      description: "No lesson requests could be submitted. " + detail,
      destructive: true,
      durationMs,
    };
  }
  if (!opts.multiWeek) {
    const credit = opts.creditsApply ? "1 credit deducted. " : "";
    return {
      title: "Request Submitted!",
      description: "Your lesson request has been submitted for approval. " + credit + "Notes: " + (opts.note || "None"),
      destructive: false,
      durationMs,
    };
  }
  let text = `${requested} lesson request(s) sent for approval.`;
  if (opts.creditsApply) text += ` ${requested} credit(s) deducted.`;
  if (lines.length) text += " Details: " + lines.join("; ");
  else if (requested < opts.weeks) text += " Some recurring slots were unavailable.";
  return { title: "Request Submitted!", description: text, destructive: false, durationMs };
}
