import { describe, expect, it } from "vitest";
import { authorNameOf, dayValue, newsFormProblem, pickedDay } from "./news_form";

describe("news item form", () => {
  it.each([
    ["2026-03-09", new Date(2026, 2, 9)],
    ["2026-12-31", new Date(2026, 11, 31)],
    ["2026-02-30", null],
    ["", null],
    ["09/03/2026", null],
  ])("the picked day %j is local midnight %s", (value, want) => {
    expect(pickedDay(value)).toEqual(want);
  });

  it("a picked day carries midnight, whatever the time of day of the default", () => {
    const d = pickedDay(dayValue(new Date(2026, 4, 17, 15, 42)))!;
    expect([d.getHours(), d.getMinutes(), d.getDate()]).toEqual([0, 0, 17]);
  });

  it.each([
    { title: "Recital", content: "Friday", itemDate: new Date(), problem: null },
    { title: "  Recital", content: "Friday", itemDate: new Date(), problem: null },
    { title: "   ", content: "Friday", itemDate: new Date(), problem: "Title and Content are required." },
    { title: "Recital", content: "\n\t", itemDate: new Date(), problem: "Title and Content are required." },
    { title: "", content: "", itemDate: null, problem: "Please select a date for the news item." },
  ])("title $title, content $content: $problem", ({ problem, ...fields }) => {
    expect(newsFormProblem(fields)).toBe(problem);
  });

  it.each([
    [{ displayName: "Ms Lee", email: "lee@x.org" }, "Ms Lee"],
    [{ displayName: "", email: "lee@x.org" }, "lee@x.org"],
    [{ displayName: null, email: null }, "Teacher"],
  ])("author of %j is %s", (user, name) => {
    expect(authorNameOf(user)).toBe(name);
  });
});
