// The calendar feed and lesson-reminder settings as the server answers them (pure; no backend calls).

export const REMINDER_CHOICES = ["off", "2h", "24h"] as const;
export type ReminderChoice = (typeof REMINDER_CHOICES)[number];

export interface CalendarSettings {
  feedEnabled: boolean;
  /** The private subscription address, while the feed is on. */
  feedUrl: string | null;
  reminder: ReminderChoice;
  timeZone: string | null;
}

export interface CalendarSettingsChange {
  feedEnabled?: boolean;
  resetFeed?: boolean;
  reminder?: ReminderChoice;
  timeZone?: string;
}

/** The settings in an answer of either function; throws on an answer of another shape. */
export function parseCalendarSettings(raw: unknown): CalendarSettings {
  const o = (raw ?? {}) as Record<string, unknown>;
  const reminder = o.reminder as ReminderChoice;
  if (typeof o.feedEnabled !== "boolean" || !REMINDER_CHOICES.includes(reminder)) {
    throw new Error("The calendar settings answer has an unexpected shape.");
  }
  const feedUrl = typeof o.feedUrl === "string" && o.feedEnabled ? o.feedUrl : null;
  if (o.feedEnabled && !feedUrl) throw new Error("The calendar settings answer has no feed address.");
  return {
    feedEnabled: o.feedEnabled,
    feedUrl,
    reminder,
    timeZone: typeof o.timeZone === "string" ? o.timeZone : null,
  };
}

/** This device's time zone (an IANA name), which lesson times are read in; undefined when unknown. */
export function deviceTimeZone(): string | undefined {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || undefined;
  } catch {
    return undefined;
  }
}
