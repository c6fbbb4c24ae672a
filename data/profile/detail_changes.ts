// The personal details and musical tastes of a profile as a form edits them, and the changes a save writes.
// The student's own Profile screen and the teacher's Student Profile screen save the same way.

import type { SessionProfile } from "@/data/accounts/profile_store";
import type { TimestampValue } from "@/data/types";

export interface DetailsForm {
  firstName: string;
  lastName: string;
  /** The picked day, or null when none is picked. */
  birthday: Date | null;
  favouriteArtists: string;
  favouriteSongs: string;
  favouriteColour: string;
}

type StoredDetails = Pick<
  SessionProfile,
  "firstName" | "lastName" | "birthday" | "favouriteArtists" | "favouriteSongs" | "favouriteColour" | "displayName"
>;

const TEXT_FIELDS = [
  { key: "firstName", label: "First Name" },
  { key: "lastName", label: "Last Name" },
] as const;
const TASTE_FIELDS = [
  { key: "favouriteArtists", label: "Favourite Artists" },
  { key: "favouriteSongs", label: "Favourite Songs" },
  { key: "favouriteColour", label: "Favourite Colour" },
] as const;

const text = (v: unknown): string => (typeof v === "string" ? v : "");

function storedBirthday(v: unknown): TimestampValue | null {
  return v && typeof (v as TimestampValue).toDate === "function" ? (v as TimestampValue) : null;
}

/** The form as filled from a stored profile (missing text as ""). */
export function detailsFormOf(profile: Partial<StoredDetails> | null | undefined): DetailsForm {
  const birthday = storedBirthday(profile?.birthday);
  return {
    firstName: text(profile?.firstName),
    lastName: text(profile?.lastName),
    birthday: birthday ? birthday.toDate() : null,
    favouriteArtists: text(profile?.favouriteArtists),
    favouriteSongs: text(profile?.favouriteSongs),
    favouriteColour: text(profile?.favouriteColour),
  };
}

/** True when two forms hold the same values (the birthday compared to the second). */
export function sameDetails(a: DetailsForm, b: DetailsForm): boolean {
  const seconds = (d: Date | null) => (d ? Math.floor(d.getTime() / 1000) : null);
  return (
    a.firstName === b.firstName &&
    a.lastName === b.lastName &&
    seconds(a.birthday) === seconds(b.birthday) &&
    a.favouriteArtists === b.favouriteArtists &&
    a.favouriteSongs === b.favouriteSongs &&
    a.favouriteColour === b.favouriteColour
  );
}

export interface DetailChanges {
  /** Field name to new value; the birthday as a Date (or null when cleared). */
  updates: Record<string, string | Date | null>;
  /** The labels of the changed fields, in the order the activity entry lists them. */
  labels: string[];
  /** The new display name when it changes, else null. */
  displayName: string | null;
}

/**
 * The changes between a form and the stored profile. `accountDisplayName` is given for the user's own profile:
 * the display name then changes only when it also differs from the account's display name.
 */
export function collectDetailChanges(
  form: DetailsForm,
  stored: Partial<StoredDetails> | null | undefined,
  accountDisplayName?: string | null,
): DetailChanges {
  const updates: DetailChanges["updates"] = {};
  const labels: string[] = [];
  for (const { key, label } of TEXT_FIELDS) {
    if (form[key] !== text(stored?.[key])) {
      updates[key] = form[key];
      labels.push(label);
    }
  }
  const before = storedBirthday(stored?.birthday);
  if (form.birthday) {
    if (!before || Math.floor(form.birthday.getTime() / 1000) !== before.seconds) {
      updates.birthday = form.birthday;
      labels.push("Birthday");
    }
  } else if (before) {
    updates.birthday = null;
    labels.push("Birthday");
  }
  for (const { key, label } of TASTE_FIELDS) {
    if (form[key] !== text(stored?.[key])) {
      updates[key] = form[key];
      labels.push(label);
    }
  }
  const name = `${form.firstName} ${form.lastName}`.trim();
  const own = accountDisplayName !== undefined;
  const changesName =
    name !== "" && name !== text(stored?.displayName) && (!own || name !== (accountDisplayName ?? ""));
  if (changesName) {
    updates.displayName = name;
    labels.push("Display Name");
  }
  return { updates, labels, displayName: changesName ? name : null };
}
