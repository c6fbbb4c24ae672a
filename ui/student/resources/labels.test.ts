import { describe, expect, it } from "vitest";
import { allLabels, normaliseLabels, toggleLabel } from "./labels";

describe("normaliseLabels", () => {
  it.each([
    ["Guitar, Tutorial ,warm-up", ["guitar", "tutorial", "warm-up"]],
    ["  Zeta,alpha,  ,ALPHA, ", ["alpha", "alpha", "zeta"]],
    ["", []],
    [" , ,", []],
    ["Jazz Standards", ["jazz standards"]],
  ])("%j gives %j", (text, want) => {
    expect(normaliseLabels(text)).toEqual(want);
  });
});

describe("toggleLabel", () => {
  it.each([
    ["guitar", "tutorial", "guitar, tutorial"],
    ["guitar, tutorial", "Guitar", "tutorial"],
    ["", "warm-up", "warm-up"],
    ["b, a, a", "a", "b"],
  ])("%j toggling %j gives %j", (text, label, want) => {
    expect(toggleLabel(text, label)).toBe(want);
  });
});

it("lists every label once, sorted", () => {
  expect(allLabels([{ labels: ["piano", "Scales"] }, { labels: ["scales", "blues"] }, {}])).toEqual([
    "blues",
    "piano",
    "scales",
  ]);
});
