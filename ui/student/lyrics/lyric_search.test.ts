import { describe, expect, it, vi } from "vitest";
import { Timestamp } from "@/backend/sdk/firestore";
import {
  LOOKUP_FAILED,
  NOT_FOUND,
  TITLE_BLANK,
  TITLE_REQUIRED,
  recentSearches,
  runLyricSearch,
  titleFieldError,
  type LyricSearchDeps,
} from "./lyric_search";

function deps(over: Partial<LyricSearchDeps> = {}) {
  const d = {
    fetchLyrics: vi.fn(async (r: { songTitle: string; artistName: string }) => ({
      songTitle: r.songTitle,
      artistName: r.artistName || null,
      lyrics: "la la",
    })),
    earnCoins: vi.fn(async () => undefined),
    addHistory: vi.fn(async () => undefined),
    refreshProfile: vi.fn(async () => undefined),
    now: () => Timestamp.fromMillis(5),
    ...over,
  };
  return d;
}

describe("the form's checks", () => {
  it.each([
    ["", TITLE_REQUIRED],
    [" ", null],
    ["Yesterday", null],
  ])("title %j", (title, want) => {
    expect(titleFieldError(title)).toBe(want);
  });

  it.each(["   ", "\t"])("a blank title %j is refused and nothing is sent", async (title) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const d = deps();
    expect(await runLyricSearch(title, "Queen", d)).toEqual({ ok: false, message: TITLE_BLANK });
    expect(d.fetchLyrics).not.toHaveBeenCalled();
  });
});

describe("runLyricSearch", () => {
  it("sends the trimmed request and records the answer's title and artist", async () => {
    const d = deps();
    const out = await runLyricSearch("  Yesterday ", " The Beatles ", d);
    expect(d.fetchLyrics).toHaveBeenCalledWith({ songTitle: "Yesterday", artistName: "The Beatles" });
    expect(out).toMatchObject({
      ok: true,
      coinsAwarded: true,
      saved: true,
      entry: { songTitle: "Yesterday", artistName: "The Beatles", lyrics: "la la" },
    });
    expect(d.earnCoins).toHaveBeenCalledWith("lyricSearch", "Yesterday");
    expect(d.addHistory).toHaveBeenCalledTimes(1);
    expect(d.refreshProfile).toHaveBeenCalledTimes(1);
  });

  it.each<[string, Partial<LyricSearchDeps>, string]>([
    ["an answer without lyrics", { fetchLyrics: async () => ({ songTitle: "X", artistName: null }) }, NOT_FOUND],
    ["empty lyrics", { fetchLyrics: async () => ({ songTitle: "X", lyrics: "" }) }, NOT_FOUND],
    ["no answer", { fetchLyrics: async () => null }, NOT_FOUND],
    [
      "a refusal with its message",
      {
        fetchLyrics: async () => {
          throw new Error("The lyrics service is not responding right now.");
        },
      },
      "The lyrics service is not responding right now.",
    ],
    [
      "a failure without a message",
      {
        fetchLyrics: async () => {
          throw new Error("");
        },
      },
      LOOKUP_FAILED,
    ],
  ])("%s fails and writes nothing", async (_, over, message) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const d = deps(over);
    expect(await runLyricSearch("X", "", d)).toEqual({ ok: false, message });
    expect(d.earnCoins).not.toHaveBeenCalled();
    expect(d.addHistory).not.toHaveBeenCalled();
  });

  it.each<[string, Partial<LyricSearchDeps>, { coinsAwarded: boolean; saved: boolean }]>([
    [
      "a failed award is not a coin toast",
      {
        earnCoins: async () => {
          throw new Error("no");
        },
      },
      { coinsAwarded: false, saved: true },
    ],
    [
      "a failed history write",
      {
        addHistory: async () => {
          throw new Error("no");
        },
      },
      { coinsAwarded: true, saved: false },
    ],
    [
      "a failed refresh",
      {
        refreshProfile: async () => {
          throw new Error("no");
        },
      },
      { coinsAwarded: true, saved: false },
    ],
  ])("%s", async (_, over, want) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await runLyricSearch("X", "", deps(over))).toMatchObject({ ok: true, ...want });
  });
});

it("lists the ten newest searches, newest first", () => {
  const history = Array.from({ length: 11 }, (_, i) => i);
  expect(recentSearches(history)).toEqual([10, 9, 8, 7, 6, 5, 4, 3, 2, 1]);
  expect(recentSearches(undefined)).toEqual([]);
});
