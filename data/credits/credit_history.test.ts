import { describe, expect, it } from "vitest";
import { Timestamp } from "@/backend/sdk/firestore/timestamp";
import {
  actorNameOf,
  canLogLesson,
  coinChange,
  creditBalance,
  creditChange,
  extraLessonsCount,
  extraLessonsEntry,
  manualLessonEntry,
  newestFirst,
} from "./credit_history";

describe("ledger lines", () => {
  it.each([
    { amount: 3, credit: "Change: +3 credit(s)", creditTone: "gain", coin: "Change: +3 coins", coinTone: "gain" },
    { amount: 0, credit: "Change: 0 credit(s)", creditTone: "loss", coin: "Change: 0 coins", coinTone: "gain" },
    { amount: -1, credit: "Change: -1 credit(s)", creditTone: "loss", coin: "Change: -1 coins", coinTone: "loss" },
  ])("amount $amount", ({ amount, credit, creditTone, coin, coinTone }) => {
    expect(creditChange({ amountChange: amount })).toEqual({ text: credit, tone: creditTone });
    expect(coinChange({ amountChange: amount })).toEqual({ text: coin, tone: coinTone });
  });
  it("sorts newest first, undated last", () => {
    const e = (id: string, ms?: number) => ({ id, date: ms === undefined ? null : Timestamp.fromMillis(ms) });
    expect(newestFirst([e("a", 1), e("b"), e("c", 3), e("d", 2)]).map((x) => x.id)).toEqual(["c", "d", "a", "b"]);
    expect(newestFirst(undefined)).toEqual([]);
  });
});

describe("hand-made entries", () => {
  const now = Timestamp.fromMillis(1_700_000_000_123);
  it("extra lessons", () => {
    expect(extraLessonsEntry(now, 3, "Ms Lee")).toEqual({
      id: "1700000000123",
      date: now,
      description: "Extra lessons added by Teacher (Ms Lee)",
      amountChange: 3,
      actorName: "Ms Lee",
    });
  });
  it("manual log", () => {
    expect(manualLessonEntry(now, "t@x.org")).toMatchObject({
      description: "Lesson booked by Teacher (t@x.org) (manual log)",
      amountChange: -1,
    });
  });
  it.each([
    { name: "Ms Lee", email: "t@x.org", want: "Ms Lee" },
    { name: "  ", email: "t@x.org", want: "t@x.org" },
    { name: null, email: null, want: "" },
  ])("actor name of $name / $email", ({ name, email, want }) => expect(actorNameOf(name, email)).toBe(want));
});

describe("credit arithmetic", () => {
  it.each([
    { input: "3", want: 3 },
    { input: "2.7", want: 2 },
    { input: "0", want: null },
    { input: "-2", want: null },
    { input: "", want: null },
    { input: "x", want: null },
  ])("extra lessons typed $input", ({ input, want }) => expect(extraLessonsCount(input)).toBe(want));
  it.each([
    { stored: -1, want: -1, log: false },
    { stored: 0, want: 0, log: false },
    { stored: undefined, want: 0, log: false },
    { stored: 2, want: 2, log: true },
  ])("balance $stored", ({ stored, want, log }) => {
    expect(creditBalance(stored)).toBe(want);
    expect(canLogLesson(creditBalance(stored))).toBe(log);
  });
  it("-1 plus 3 extra lessons is 2 with one +3 entry", () => {
    const count = extraLessonsCount("3")!;
    const entry = extraLessonsEntry(Timestamp.fromMillis(1), count, "T");
    expect(creditBalance(-1) + entry.amountChange).toBe(2);
    expect(entry.amountChange).toBe(count);
  });
});
