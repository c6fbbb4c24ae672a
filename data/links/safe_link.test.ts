import { describe, expect, it } from "vitest";
import { isWebAddress, safeLinkHref } from "./safe_link";

describe("safeLinkHref", () => {
  it.each([
    ["https://example.com/a?b=1", "https://example.com/a?b=1"],
    ["  http://example.com  ", "http://example.com/"],
    ["HTTPS://Example.com/x", "https://example.com/x"],
    ["javascript:alert(1)//youtu.be/dQw4w9WgXcQ", null],
    ["JavaScript:alert(1)", null],
    ["data:text/html,<script>alert(1)</script>", null],
    ["file:///etc/passwd", null],
    ["mailto:someone@example.com", null],
    ["example.com/page", null],
    ["https://", null],
    ["", null],
  ])("%j gives %j", (text, want) => {
    expect(safeLinkHref(text)).toBe(want);
    expect(isWebAddress(text)).toBe(want !== null);
  });
});
