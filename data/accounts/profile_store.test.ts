import { describe, expect, it } from "vitest";
import { mergeCoinBalance, signInChanges, utcMidnight } from "./profile_store";

describe("profile in memory", () => {
  it.each([
    {
      name: "a full balance",
      balance: {
        balance: 40,
        breakdown: { songs: 40 },
        unlockedRewards: { poem: true },
        coinHistory: [{ id: "1" }],
        ownerName: "Ann",
      },
      want: {
        uvoCoins: 40,
        uvoCoinBreakdown: { songs: 40 },
        unlockedRewards: { poem: true },
        coinHistory: [{ id: "1" }],
      },
    },
    {
      name: "a balance without history",
      balance: { balance: 0, breakdown: {}, unlockedRewards: {} },
      want: { uvoCoins: 0, uvoCoinBreakdown: {}, unlockedRewards: {}, coinHistory: [] },
    },
  ])("adds the coin fields of $name", ({ balance, want }) => {
    expect(mergeCoinBalance({ role: "student", displayName: "Ann" }, balance)).toEqual({
      role: "student",
      displayName: "Ann",
      ...want,
    });
  });
});

describe("sign-in changes to a stored profile", () => {
  const stored = {
    displayName: "Ann Lee",
    firstName: "Ann",
    lastName: "Lee",
    email: "old@example.com",
    photoURL: null,
    role: "student",
  };
  it.each([
    {
      name: "same name, account with e-mail and photo",
      user: { email: "ann@example.com", photoURL: "https://p/a.png" },
      nameGiven: "Ann Lee",
      role: undefined,
      want: { email: "ann@example.com", photoURL: "https://p/a.png" },
    },
    {
      name: "account without e-mail keeps the stored one",
      user: { email: null, photoURL: null },
      nameGiven: "Ann Lee",
      role: undefined,
      want: { photoURL: null },
    },
    {
      name: "a three-word name changes all three name fields",
      user: { email: "ann@example.com", photoURL: null },
      nameGiven: "Ann Marie Lee",
      role: undefined,
      want: { email: "ann@example.com", photoURL: null, displayName: "Ann Marie Lee", lastName: "Marie Lee" },
    },
    {
      name: "a named role is written",
      user: { email: "ann@example.com", photoURL: null },
      nameGiven: "Ann",
      role: "teacher" as const,
      want: { email: "ann@example.com", photoURL: null, role: "teacher", displayName: "Ann", lastName: "" },
    },
  ])("$name", ({ user, nameGiven, role, want }) => {
    expect(signInChanges(stored, user, nameGiven, role)).toEqual(want);
  });
});

describe("date of birth as stored", () => {
  it.each([
    { at: "2001-05-06T00:00:00.000Z", want: "2001-05-06T00:00:00.000Z" },
    { at: "2001-05-06T23:59:59.999Z", want: "2001-05-06T00:00:00.000Z" },
  ])("$at → $want", ({ at, want }) => {
    expect(utcMidnight(new Date(at)).toISOString()).toBe(want);
  });
});
