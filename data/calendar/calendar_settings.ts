// The calendar feed and lesson-reminder settings of the signed-in user, kept by the server: the server
// functions "getCalendarSettings" and "updateCalendarSettings" answer the same settings object.

import { callable } from "@/data/backend/functions";
import {
  deviceTimeZone,
  parseCalendarSettings,
  type CalendarSettings,
  type CalendarSettingsChange,
} from "./calendar_settings_shape";

export * from "./calendar_settings_shape";

export async function getCalendarSettings(): Promise<CalendarSettings> {
  return parseCalendarSettings(await callable<Record<string, never>, unknown>("getCalendarSettings")({}));
}

/** Applies a change; the device's time zone goes along so lesson times are read as this device shows them. */
export async function updateCalendarSettings(change: CalendarSettingsChange): Promise<CalendarSettings> {
  const timeZone = change.timeZone ?? deviceTimeZone();
  const data = timeZone ? { ...change, timeZone } : change;
  return parseCalendarSettings(await callable<CalendarSettingsChange, unknown>("updateCalendarSettings")(data));
}
