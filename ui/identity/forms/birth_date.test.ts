import { describe, expect, it } from "vitest";
import { ageInYears, isUnder18, isValidBirthDate, readBirthDate, todayUtc } from "./birth_date";

// Local noon of 15 June 2026: the calendar day is the same in every time zone the tests may run in.
const NOW = new Date(2026, 5, 15, 12, 0, 0);

describe("date of birth", () => {
  it.each([
    { text: "2000-02-29", iso: "2000-02-29T00:00:00.000Z" },
    { text: "1900-01-01", iso: "1900-01-01T00:00:00.000Z" },
    { text: "2001-02-29", iso: null },
    { text: "2020-13-01", iso: null },
    { text: "20-01-01", iso: null },
    { text: "", iso: null },
    { text: "not a date", iso: null },
  ])("$text reads as $iso", ({ text, iso }) => {
    expect(readBirthDate(text)?.toISOString() ?? null).toBe(iso);
  });

  it.each([
    { text: "2010-06-15", valid: true },
    { text: "1900-01-01", valid: true },
    { text: "1899-12-31", valid: false },
    { text: "2026-06-14", valid: true },
    { text: "2027-01-01", valid: false },
    { text: "2001-02-29", valid: false },
  ])("$text valid: $valid", ({ text, valid }) => {
    expect(isValidBirthDate(text, NOW)).toBe(valid);
  });

  it.each([
    { text: "2008-06-15", age: 18, under: false },
    { text: "2008-06-16", age: 17, under: true },
    { text: "2008-07-01", age: 17, under: true },
    { text: "2008-05-31", age: 18, under: false },
    { text: "2009-06-15", age: 17, under: true },
    { text: "1980-12-31", age: 45, under: false },
  ])("born $text: age $age", ({ text, age, under }) => {
    expect(ageInYears(readBirthDate(text)!, NOW)).toBe(age);
    expect(isUnder18(text, NOW)).toBe(under);
  });

  it("the latest selectable day is today in UTC", () => {
    expect(todayUtc(new Date(Date.UTC(2026, 11, 31, 23, 59)))).toBe("2026-12-31");
  });
});
