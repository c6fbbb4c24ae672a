import { describe, expect, it } from "vitest";
import { noteSnippet, tableLabels } from "./note_text";

const item = (completed: boolean) => ({ id: String(Math.random()), text: "x", completed });

describe("noteSnippet", () => {
  it.each([
    [
      { type: "lesson", content: "c", topicsCovered: ["Scales", "Chords"], homeworkItems: [item(false)], labels: [] },
      "Topics: Scales, Chords...",
    ],
    [{ type: "lesson", content: "c", topicsCovered: ["t".repeat(60)], labels: [] }, `Topics: ${"t".repeat(50)}...`],
    [
      {
        type: "lesson",
        content: "c",
        topicsCovered: [],
        homeworkItems: [item(false), item(true), item(false)],
        labels: [],
      },
      "2 pending homework item(s)",
    ],
    [{ type: "homework", content: "", homeworkItems: [item(true)], labels: [] }, "0 pending homework item(s)"],
    [{ type: "general", content: "x".repeat(80), homeworkItems: [item(false)], labels: [] }, `${"x".repeat(50)}...`],
    [{ type: "homework", content: "", homeworkItems: [], labels: [] }, "No content."],
  ] as const)("%#", (note, want) => expect(noteSnippet({ ...note, labels: [...note.labels] } as never)).toBe(want));
});

describe("tableLabels", () => {
  const known = new Set(["Homework", "Progress", "Technique"]);
  it.each([
    [["Homework"], { badges: ["Homework"], more: 0 }],
    [["Homework", "Gone", "Progress"], { badges: ["Homework", "Progress"], more: 1 }],
    [["Gone", "Homework", "Progress", "Technique"], { badges: ["Homework", "Progress"], more: 2 }],
    [["Gone", "Also gone"], { badges: [], more: 0 }],
  ])("%j", (labels, want) => expect(tableLabels(labels, known)).toEqual(want));
});
