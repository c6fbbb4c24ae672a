import { describe, expect, it } from "vitest";
import { addToSelection, attachmentPath, mediaSubtype, selectedFileLine } from "./attachments";

const file = (name: string, size = 100) => ({ name, size, type: "image/png" });

describe("choosing attachments", () => {
  it.each([
    ["four at once are refused whole", [], ["a", "b", "c", "d"], [], true],
    ["two then two more refuses the second choice", ["a", "b"], ["c", "d"], ["a", "b"], true],
    ["two then one fills the three places", ["a", "b"], ["c"], ["a", "b", "c"], false],
    ["three at once", [], ["a", "b", "c"], ["a", "b", "c"], false],
  ])("%s", (_case, before, chosen, after, refused) => {
    const r = addToSelection(
      before.map((n) => file(n)),
      chosen.map((n) => file(n)),
    );
    expect(r.selection.map((f) => f.name)).toEqual(after);
    expect(r.refused).toBe(refused);
  });
  it("leaves out files of 10 MiB or more without refusing", () => {
    const r = addToSelection([], [file("exact", 10_485_760), file("under", 10_485_759), file("big", 20_000_000)]);
    expect(r.selection.map((f) => f.name)).toEqual(["under"]);
    expect(r.refused).toBe(false);
  });
  it("lists a file with its size in MB", () => {
    expect(selectedFileLine(file("song.mp3", 1_572_864))).toBe("Selected: song.mp3 (1.50 MB)");
  });
});

describe("where an attachment is stored", () => {
  it("uses a generated key, never the file's name", () => {
    const p = attachmentPath("uid1", "item1", 1700000000000, () => 0.5);
    expect(p).toMatch(/^feedback_attachments\/uid1\/item1\/1700000000000-[a-z0-9]{12}$/);
    const other = attachmentPath("uid1", "item1", 1700000000000);
    expect(other).not.toContain("..");
  });
  it("shows the media type after the slash", () => {
    expect(mediaSubtype("image/png")).toBe("png");
    expect(mediaSubtype("video/mp4")).toBe("mp4");
  });
});
