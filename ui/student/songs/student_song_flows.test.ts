import { beforeEach, describe, expect, it, vi } from "vitest";

const store = vi.hoisted(() => ({
  addSong: vi.fn(),
  countSongs: vi.fn(),
  updateSong: vi.fn(),
  moveSong: vi.fn(),
  deleteSong: vi.fn(),
  setSongStar: vi.fn(),
}));
const earnCoins = vi.hoisted(() => vi.fn());
const logActivity = vi.hoisted(() => vi.fn());
const toast = vi.hoisted(() => vi.fn());
vi.mock("@/data/songs/song_store", () => store);
vi.mock("@/data/coins/earn_coins", () => ({ earnCoins }));
vi.mock("@/data/activity/log_activity", () => ({ logActivity }));
vi.mock("@/ui/frame", () => ({ toast }));

import type { SongItem } from "@/data/songs/song_doc";
import { moveStudentSong, saveStudentSong, type StudentContext } from "./student_song_flows";

const ctx = (over: Partial<StudentContext> = {}): StudentContext => ({
  uid: "s1",
  actorName: "Sam",
  teacherUid: "t1",
  pageToasts: true,
  coinToasts: true,
  refreshProfile: vi.fn(async () => {}),
  ...over,
});
const form = {
  title: "Yesterday",
  artist: "The Beatles",
  status: "Learning",
  score: "",
  notes: "",
  lyrics: "",
  resources: "",
};
const song: SongItem = {
  id: "a",
  title: "Yesterday",
  artist: "The Beatles",
  status: "To Learn",
  score: null,
  notes: "",
  lyrics: "",
  albumArtUrl: "",
  associatedResources: [],
  isStarred: true,
};
const titles = () => toast.mock.calls.map((c) => c[0].title);

describe("student song flows", () => {
  beforeEach(() => {
    vi.clearAllMocks();
    vi.spyOn(console, "error").mockImplementation(() => {});
    store.countSongs.mockResolvedValue(3);
    store.addSong.mockResolvedValue("new");
    earnCoins.mockResolvedValue({ success: true });
  });

  it("adds a new song: count first, unstarred, toast, addSong coins only, then the entry", async () => {
    expect(await saveStudentSong(ctx(), null, form)).toBe(true);
    expect(store.addSong).toHaveBeenCalledWith(
      "s1",
      expect.objectContaining({ title: "Yesterday", score: null, status: "Learning" }),
      false,
    );
    expect(earnCoins.mock.calls).toEqual([["addSong", "Yesterday"]]);
    expect(titles()).toEqual(["Song Added", "Uvo Coins Earned!"]);
    expect(logActivity).toHaveBeenCalledWith(
      "s1",
      "Sam",
      "STUDENT_ADDED_SONG",
      { songTitle: "Yesterday", artist: "The Beatles", status: "Learning" },
      "s1",
      "t1",
    );
  });

  it.each([
    ["the count is at the limit", () => store.countSongs.mockResolvedValue(1000)],
    [
      "the server refuses the create",
      () => store.addSong.mockRejectedValue(Object.assign(new Error("full"), { code: "resource-exhausted" })),
    ],
  ])("shows Limit Reached when %s, and writes nothing else", async (_name, arrange) => {
    arrange();
    expect(await saveStudentSong(ctx(), null, form)).toBe(false);
    expect(toast).toHaveBeenCalledWith({
      title: "Limit Reached",
      description: "You have reached the maximum limit of 1000 songs.",
      variant: "destructive",
    });
    expect(earnCoins).not.toHaveBeenCalled();
    expect(logActivity).not.toHaveBeenCalled();
  });

  it("shows no coin toast when the award fails, and still logs the song", async () => {
    earnCoins.mockRejectedValue(new Error("daily cap"));
    expect(await saveStudentSong(ctx(), null, form)).toBe(true);
    expect(titles()).toEqual(["Song Added"]);
    expect(logActivity).toHaveBeenCalledOnce();
  });

  it("keeps the star on edit and pays for the start", async () => {
    expect(await saveStudentSong(ctx(), song, { ...form, score: "40" })).toBe(true);
    expect(store.updateSong).toHaveBeenCalledWith("s1", "a", expect.objectContaining({ score: 40 }), true);
    expect(earnCoins.mock.calls).toEqual([["startSong", "Yesterday"]]);
    expect(logActivity).toHaveBeenCalledWith(
      "s1",
      "Sam",
      "STUDENT_UPDATED_SONG",
      { songTitle: "Yesterday", artist: "The Beatles", newStatus: "Learning", score: 40 },
      "s1",
      "t1",
    );
  });

  it("a failed write keeps the dialog open with the save error", async () => {
    store.updateSong.mockRejectedValue(new Error("offline"));
    expect(await saveStudentSong(ctx(), song, form)).toBe(false);
    expect(toast).toHaveBeenCalledWith({
      title: "Error",
      description: "Could not save song details.",
      variant: "destructive",
    });
  });

  it("moves: nothing for the same status; otherwise the move entry, coins and no page toast when those are off", async () => {
    await moveStudentSong(ctx(), [song], "a", "To Learn");
    expect(store.moveSong).not.toHaveBeenCalled();
    await moveStudentSong(ctx({ pageToasts: false, teacherUid: null }), [song], "a", "Mastered");
    expect(store.moveSong).toHaveBeenCalledWith("s1", "a", "Mastered");
    expect(earnCoins.mock.calls).toEqual([["masterSong", "Yesterday"]]);
    expect(titles()).toEqual(["Uvo Coins Earned!"]);
    expect(logActivity).toHaveBeenCalledWith(
      "s1",
      "Sam",
      "STUDENT_UPDATED_SONG",
      { songTitle: "Yesterday", artist: "The Beatles", oldStatus: "To Learn", newStatus: "Mastered", moved: true },
      "s1",
      null,
    );
  });
});
