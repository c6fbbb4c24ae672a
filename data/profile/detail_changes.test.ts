import { describe, expect, it } from "vitest";
import { Timestamp } from "@/backend/sdk/firestore/timestamp";
import { collectDetailChanges, detailsFormOf, sameDetails, type DetailsForm } from "./detail_changes";

const day = (y: number, m: number, d: number) => new Date(Date.UTC(y, m - 1, d));
const stored = {
  firstName: "Ann",
  lastName: "Lee",
  displayName: "Ann Lee",
  birthday: Timestamp.fromDate(day(2001, 5, 4)),
  favouriteArtists: "Queen",
  favouriteSongs: "",
  favouriteColour: "Blue",
};
const form = (over: Partial<DetailsForm> = {}): DetailsForm => ({ ...detailsFormOf(stored), ...over });

describe("collectDetailChanges", () => {
  const cases: {
    name: string;
    form: DetailsForm;
    stored?: object;
    account?: string | null;
    labels: string[];
    updates?: object;
  }[] = [
    { name: "nothing changed", form: form(), labels: [] },
    {
      name: "favourite colour only",
      form: form({ favouriteColour: "Red" }),
      labels: ["Favourite Colour"],
      updates: { favouriteColour: "Red" },
    },
    {
      name: "labels in fixed order",
      form: form({
        favouriteSongs: "Yesterday",
        lastName: "Park",
        birthday: day(2001, 5, 5),
        favouriteArtists: "ABBA",
        firstName: "Bo",
      }),
      labels: ["First Name", "Last Name", "Birthday", "Favourite Artists", "Favourite Songs", "Display Name"],
    },
    {
      name: "birthday cleared stores null",
      form: form({ birthday: null }),
      labels: ["Birthday"],
      updates: { birthday: null },
    },
    {
      name: "same birthday within the second",
      form: form({ birthday: new Date(day(2001, 5, 4).getTime() + 400) }),
      labels: [],
    },
    {
      name: "birthday picked where none stored",
      form: form({ birthday: day(1990, 1, 1) }),
      stored: { ...stored, birthday: null },
      labels: ["Birthday"],
    },
    {
      name: "missing stored text counts as empty",
      form: { ...form(), favouriteSongs: "" },
      stored: { ...stored, favouriteSongs: undefined },
      labels: [],
    },
    {
      name: "first name from empty, empty last name: display name is the first name",
      form: form({ firstName: "Ann", lastName: "" }),
      stored: { ...stored, firstName: "", lastName: "", displayName: "" },
      labels: ["First Name", "Display Name"],
      updates: { firstName: "Ann", displayName: "Ann" },
    },
    {
      name: "cleared names: empty display name never written",
      form: form({ firstName: "", lastName: "" }),
      labels: ["First Name", "Last Name"],
      updates: { firstName: "", lastName: "" },
    },
  ];
  it.each(cases)("$name", ({ form: f, stored: s, account, labels, updates }) => {
    const got = collectDetailChanges(f, (s ?? stored) as never, account);
    expect(got.labels).toEqual(labels);
    if (updates) expect(got.updates).toEqual(updates);
    expect(Object.keys(got.updates)).toHaveLength(labels.length);
  });
});

describe("display name rules", () => {
  const rows: {
    name: string;
    first: string;
    last: string;
    storedName: string;
    account?: string | null;
    want: string | null;
  }[] = [
    {
      name: "differs from stored (teacher's save)",
      first: "Ann",
      last: "Park",
      storedName: "Ann Lee",
      want: "Ann Park",
    },
    { name: "same as stored", first: "Ann", last: "Lee", storedName: "Ann Lee", want: null },
    {
      name: "own profile: same as the account's name",
      first: "Ann",
      last: "Park",
      storedName: "Ann Lee",
      account: "Ann Park",
      want: null,
    },
    {
      name: "own profile: differs from both",
      first: "Ann",
      last: "Park",
      storedName: "Ann Lee",
      account: "Ann Lee",
      want: "Ann Park",
    },
    {
      name: "own profile without an account name",
      first: "Ann",
      last: "Park",
      storedName: "x",
      account: null,
      want: "Ann Park",
    },
    { name: "trimmed", first: " Ann ", last: "", storedName: "Ann Lee", want: "Ann" },
    { name: "empty never a change", first: " ", last: "", storedName: "Ann Lee", want: null },
  ];
  it.each(rows)("$name", ({ first, last, storedName, account, want }) => {
    const got = collectDetailChanges(
      form({ firstName: first, lastName: last }),
      { ...stored, displayName: storedName },
      account,
    );
    expect(got.displayName).toBe(want);
    expect(got.labels.includes("Display Name")).toBe(want !== null);
  });
});

describe("sameDetails", () => {
  it("tells a changed stored profile from an unchanged one", () => {
    expect(sameDetails(detailsFormOf(stored), detailsFormOf({ ...stored }))).toBe(true);
    expect(sameDetails(detailsFormOf(stored), detailsFormOf({ ...stored, favouriteColour: "Red" }))).toBe(false);
    expect(sameDetails(detailsFormOf(stored), detailsFormOf({ ...stored, birthday: null }))).toBe(false);
  });
});
