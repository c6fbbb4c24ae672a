import { describe, expect, it } from "vitest";
import { buildLeaderboard, leaderboardName, readableCategory, sliceColour } from "./leaderboard";

const student = (over: Record<string, unknown>) => ({
  role: "student",
  preferences: { showOnLeaderboard: true },
  ...over,
});

describe("leaderboard", () => {
  it("lists opted-in students by coins, highest first, equal coins in link order", () => {
    const linked = [
      { uid: "a", profile: student({ firstName: "Ann", uvoCoins: 50 }) },
      { uid: "b", profile: student({ firstName: "Ben", uvoCoins: 300 }) },
      { uid: "c", profile: student({ firstName: "Cat", uvoCoins: 50 }) },
      { uid: "d", profile: student({ firstName: "Dan" }) },
      { uid: "e", profile: student({ firstName: "Eve", uvoCoins: 50 }) },
    ];
    expect(buildLeaderboard(linked).map((e) => [e.uid, e.totalCoins])).toEqual([
      ["b", 300],
      ["a", 50],
      ["c", 50],
      ["e", 50],
      ["d", 0],
    ]);
    // The same students linked in another order keep that order among equals.
    expect(buildLeaderboard([linked[4], linked[2], linked[0]]).map((e) => e.uid)).toEqual(["e", "c", "a"]);
  });

  it.each([
    ["opted in", student({ uvoCoins: 10 }), true],
    ["not opted in, rich", student({ uvoCoins: 99_999, preferences: { showOnLeaderboard: false } }), false],
    ["no preference", student({ uvoCoins: 10, preferences: {} }), false],
    ["no preferences map", { role: "student", uvoCoins: 10 }, false],
    ["opted in as text", student({ preferences: { showOnLeaderboard: "true" } }), false],
    ["a teacher", { role: "teacher", preferences: { showOnLeaderboard: true } }, false],
    ["no role", { preferences: { showOnLeaderboard: true } }, false],
    ["missing profile", null, false],
  ])("%s → listed %s", (_label, profile, listed) => {
    expect(buildLeaderboard([{ uid: "x", profile: profile as Record<string, unknown> | null }]).length).toBe(
      listed ? 1 : 0,
    );
  });

  it.each([
    [{ firstName: "Ada", displayName: "Grace Hopper" }, "Ada"],
    [{ firstName: "  ", displayName: "Grace Hopper" }, "Grace"],
    [{ displayName: "  Grace   Hopper " }, "Grace"],
    [{ displayName: "" }, "Student"],
    [{}, "Student"],
    [{ firstName: 7 }, "Student"],
  ])("names %j as %s", (profile, name) => {
    expect(leaderboardName(profile)).toBe(name);
  });

  it.each([
    ["masteredSongs", "Mastered Songs", "#8884d8"],
    ["addedSongs", "Added Songs", "#82ca9d"],
    ["startedSongs", "Started Songs", "#ffc658"],
    ["resources", "Resources", "#ff8042"],
    ["notes", "Notes", "#00C49F"],
    ["lyrics", "Lyrics", "#0088FE"],
    ["sharedTheAppTwice", "Shared The App Twice", "#CCCCCC"],
    ["toString", "To String", "#CCCCCC"],
  ])("shows the category %s as %s in %s", (key, name, colour) => {
    expect(readableCategory(key)).toBe(name);
    expect(sliceColour(key)).toBe(colour);
  });

  it("builds one slice per breakdown entry", () => {
    const [entry] = buildLeaderboard([
      { uid: "a", profile: student({ uvoCoins: 5, uvoCoinBreakdown: { notes: 10, lyrics: 2 } }) },
    ]);
    expect(entry.breakdown).toEqual([
      { name: "Notes", value: 10, colour: "#00C49F" },
      { name: "Lyrics", value: 2, colour: "#0088FE" },
    ]);
  });
});
