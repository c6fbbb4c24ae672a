import { describe, expect, it } from "vitest";
import { newHomeworkItem, noteSubmitProblem, parseTopics, toggleHomeworkItem } from "./note_fields";

describe("parseTopics", () => {
  it.each([
    ["Scales, Chord Voicings ,Song Structure", ["Scales", "Chord Voicings", "Song Structure"]],
    [" a ,, b ,  ,c ", ["a", "b", "c"]],
    ["", []],
    [" , ,", []],
    ["single", ["single"]],
  ])("%j", (text, want) => expect(parseTopics(text)).toEqual(want));
});

describe("noteSubmitProblem", () => {
  it.each([
    ["t".repeat(50), "c".repeat(2000), "p".repeat(500), null],
    ["t".repeat(51), "", "", "Title cannot be longer than 50 characters."],
    ["t", "c".repeat(2001), "", "Content cannot be longer than 2000 characters."],
    ["t", "", "p".repeat(501), "Topics Covered cannot be longer than 500 characters."],
    // The first failed check is the one reported.
    ["t".repeat(51), "c".repeat(2001), "p".repeat(501), "Title cannot be longer than 50 characters."],
    // The raw topics text counts, spaces and empty parts included.
    ["t", "", `${" ".repeat(499)},,`, "Topics Covered cannot be longer than 500 characters."],
  ])("title %#", (title, content, topics, want) => expect(noteSubmitProblem(title, content, topics)).toBe(want));
});

describe("newHomeworkItem", () => {
  it.each([
    ["  Practise scales  ", { item: { id: "1700", text: "Practise scales", completed: false } }],
    ["   ", { ignored: true }],
    [` ${"h".repeat(50)} `, { item: { id: "1700", text: "h".repeat(50), completed: false } }],
    ["h".repeat(51), { problem: "A single homework item cannot be longer than 50 characters." }],
  ])("%j", (text, want) => expect(newHomeworkItem(text, 1700)).toEqual(want));

  it("toggles one item's completed flag", () => {
    const items = [
      { id: "1", text: "a", completed: false },
      { id: "2", text: "b", completed: false },
    ];
    expect(toggleHomeworkItem(items, "2")).toEqual([
      { id: "1", text: "a", completed: false },
      { id: "2", text: "b", completed: true },
    ]);
    expect(items[1].completed).toBe(false);
  });
});
