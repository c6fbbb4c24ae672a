import { describe, expect, it } from "vitest";
import { safeLinkHref } from "./resource_link";

describe("safeLinkHref", () => {
  it.each([
    ["https://www.youtube.com/watch?v=1", "https://www.youtube.com/watch?v=1"],
    ["http://tabs.example/song", "http://tabs.example/song"],
    ["  https://a.example  ", "https://a.example/"],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["data:text/html,<b>x</b>", null],
    ["file:///etc/passwd", null],
    ["vbscript:msgbox", null],
    ["tabs.example/song", null],
    ["", null],
  ] as const)("%j → %j", (text, want) => {
    expect(safeLinkHref(text)).toBe(want);
  });
});
