import { beforeEach, describe, expect, it, vi } from "vitest";

const store = vi.hoisted(() => ({
  addSong: vi.fn(),
  countSongs: vi.fn(),
  updateSong: vi.fn(),
  moveSong: vi.fn(),
  deleteSong: vi.fn(),
}));
const logActivity = vi.hoisted(() => vi.fn());
const toast = vi.hoisted(() => vi.fn());
vi.mock("@/data/songs/song_store", () => store);
vi.mock("@/data/activity/log_activity", () => ({ logActivity }));
vi.mock("@/ui/frame", () => ({ toast }));
vi.mock("@/data/coins/earn_coins", () => ({ earnCoins: vi.fn() }));

import type { SongItem } from "@/data/songs/song_doc";
import { deleteTeacherSong, moveTeacherSong, saveTeacherSong, type TeacherContext } from "./teacher_song_flows";

const ctx = (over: Partial<TeacherContext> = {}): TeacherContext => ({
  teacherUid: "t1",
  teacherName: "Tess",
  studentUid: "s1",
  studentName: "Sam",
  pageToasts: true,
  ...over,
});
const form = {
  title: "Hey Jude",
  artist: "The Beatles",
  status: "Priority",
  score: "90",
  notes: "",
  lyrics: "",
  resources: "",
};
const song: SongItem = {
  id: "a",
  title: "Hey Jude",
  artist: "The Beatles",
  status: "Learning",
  score: null,
  notes: "",
  lyrics: "",
  albumArtUrl: "",
  associatedResources: [],
  isStarred: true,
};

describe("teacher song flows", () => {
  beforeEach(() => {
    vi.clearAllMocks();
    vi.spyOn(console, "error").mockImplementation(() => {});
    store.countSongs.mockResolvedValue(0);
  });

  const refusals: [Partial<TeacherContext>, string, Partial<typeof form>][] = [
    [{ teacherUid: null }, "You must be logged in to manage songs.", {}],
    [{ studentUid: null }, "Student ID is missing.", {}],
    [{}, "Score must be a number between 0 and 100, or empty.", { score: "abc" }],
  ];
  it.each(refusals)("refuses %j with %s", async (over, message, formOver) => {
    expect(await saveTeacherSong(ctx(over), null, { ...form, ...formOver })).toBe(false);
    expect(toast).toHaveBeenCalledWith({ title: "Error", description: message, variant: "destructive" });
    expect(store.addSong).not.toHaveBeenCalled();
  });

  it("adds for the student without a star and logs the teacher's entry", async () => {
    expect(await saveTeacherSong(ctx(), null, form)).toBe(true);
    expect(store.addSong).toHaveBeenCalledWith("s1", expect.objectContaining({ score: 90, status: "Priority" }));
    expect(store.addSong.mock.calls[0]).toHaveLength(2);
    expect(toast).toHaveBeenCalledWith({ title: "Song Added", description: '"Hey Jude" for Sam has been added.' });
    expect(logActivity).toHaveBeenCalledWith(
      "t1",
      "Tess",
      "TEACHER_ADDED_SONG_FOR_STUDENT",
      { songTitle: "Hey Jude", studentName: "Sam", studentId: "s1", status: "Priority" },
      "s1",
      "t1",
    );
  });

  it("refuses the 1001st song", async () => {
    store.countSongs.mockResolvedValue(1000);
    expect(await saveTeacherSong(ctx(), null, form)).toBe(false);
    expect(toast).toHaveBeenCalledWith({
      title: "Limit Reached",
      description: "This student has reached the maximum limit of 1000 songs.",
      variant: "destructive",
    });
  });

  it('edits without touching the star; moves and deletes with the name (else "Student")', async () => {
    await saveTeacherSong(ctx(), song, form);
    expect(store.updateSong.mock.calls[0]).toHaveLength(3);
    await moveTeacherSong(ctx({ studentName: "" }), [song], "a", "Learning");
    expect(store.moveSong).not.toHaveBeenCalled();
    await moveTeacherSong(ctx({ studentName: "" }), [song], "a", "Mastered");
    expect(toast).toHaveBeenLastCalledWith({
      title: "Song Moved",
      description: '"Hey Jude" for Student moved to Mastered.',
    });
    expect(logActivity).toHaveBeenLastCalledWith(
      "t1",
      "Tess",
      "TEACHER_UPDATED_STUDENT_SONG",
      {
        songTitle: "Hey Jude",
        studentName: "Student",
        studentId: "s1",
        oldStatus: "Learning",
        newStatus: "Mastered",
        moved: true,
      },
      "s1",
      "t1",
    );
    store.deleteSong.mockRejectedValue(new Error("denied"));
    await deleteTeacherSong(ctx(), [song], "a");
    expect(toast).toHaveBeenLastCalledWith({
      title: "Error",
      description: "Could not delete student's song.",
      variant: "destructive",
    });
  });
});
