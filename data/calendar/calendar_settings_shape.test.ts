import { describe, expect, it } from "vitest";
import { parseCalendarSettings } from "./calendar_settings_shape";

describe("parseCalendarSettings", () => {
  it.each([
    [
      "a feed that is on",
      { feedEnabled: true, feedUrl: "http://h/v1/calendar/feed/t.ics", reminder: "24h", timeZone: "Europe/Vienna" },
      { feedEnabled: true, feedUrl: "http://h/v1/calendar/feed/t.ics", reminder: "24h", timeZone: "Europe/Vienna" },
    ],
    [
      "a feed that is off keeps no address",
      { feedEnabled: false, feedUrl: "stale", reminder: "off", timeZone: null },
      { feedEnabled: false, feedUrl: null, reminder: "off", timeZone: null },
    ],
    [
      "a missing zone",
      { feedEnabled: false, feedUrl: null, reminder: "2h" },
      { feedEnabled: false, feedUrl: null, reminder: "2h", timeZone: null },
    ],
  ])("reads %s", (_what, raw, expected) => {
    expect(parseCalendarSettings(raw)).toEqual(expected);
  });

  it.each([
    ["nothing", null],
    ["an unknown reminder", { feedEnabled: false, feedUrl: null, reminder: "3h" }],
    ["no switch state", { feedUrl: null, reminder: "off" }],
    ["a feed that is on without an address", { feedEnabled: true, feedUrl: null, reminder: "off" }],
  ])("refuses %s", (_what, raw) => {
    expect(() => parseCalendarSettings(raw)).toThrow();
  });
});
