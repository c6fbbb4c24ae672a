// Dates of birth as typed into a native date input ("YYYY-MM-DD"), and the age rule for guardian consent.

const EARLIEST = Date.UTC(1900, 0, 1);
const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The entered day as midnight UTC, or null when the text is not a real calendar date. */
export function readBirthDate(text: string): Date | null {
  const m = DATE_TEXT.exec(text.trim());
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  if (date.getUTCFullYear() !== year || date.getUTCMonth() !== month - 1 || date.getUTCDate() !== day) return null;
  return date;
}

/** A real date, not after `now` and not before 1900-01-01. */
export function isValidBirthDate(text: string, now: Date = new Date()): boolean {
  const date = readBirthDate(text);
  return date !== null && date.getTime() >= EARLIEST && date.getTime() <= now.getTime();
}

/**
 * Whole years between the entered day and `now`'s local calendar day: this year minus the birth year, one less
 * before the birthday in the current year.
 */
export function ageInYears(birth: Date, now: Date = new Date()): number {
  // The entered day is held at midnight UTC; its calendar day is the one the user typed.
  const [by, bm, bd] = [birth.getUTCFullYear(), birth.getUTCMonth(), birth.getUTCDate()];
  const [ny, nm, nd] = [now.getFullYear(), now.getMonth(), now.getDate()];
  let age = ny - by;
  if (nm < bm || (nm === bm && nd < bd)) age -= 1;
  return age;
}

/** True when the entered text is a real date of someone younger than 18. */
export function isUnder18(text: string, now: Date = new Date()): boolean {
  const date = readBirthDate(text);
  return date !== null && ageInYears(date, now) < 18;
}

/** Today's date in UTC as "YYYY-MM-DD": the latest day the date input offers. */
export function todayUtc(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}
