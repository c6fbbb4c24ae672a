// The news item dialog's rules: which date a new item starts with, what a picked day means, the checks
// before saving and the author name written. Pure.

/** The day typed in a date field ("yyyy-MM-dd") as local midnight of that day; null when not a real day. */
export function pickedDay(value: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return d.getMonth() === Number(m[2]) - 1 && d.getDate() === Number(m[3]) ? d : null;
}

/** A date as the date field's value ("yyyy-MM-dd", local). */
export function dayValue(d: Date | null): string {
  if (!d) return "";
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** The blocking alert that stops a save, or null when the item may be saved. */
export function newsFormProblem(fields: { title: string; content: string; itemDate: Date | null }): string | null {
  if (!fields.itemDate) return "Please select a date for the news item.";
  if (!fields.title.trim() || !fields.content.trim()) return "Title and Content are required.";
  return null;
}

/** The author name stored with a save: display name, else e-mail, else "Teacher". */
export function authorNameOf(user: { displayName?: string | null; email?: string | null }): string {
  return user.displayName || user.email || "Teacher";
}
