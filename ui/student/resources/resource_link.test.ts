import { describe, expect, it } from "vitest";
import { checkResourceLink, youtubeEmbedUrl, youtubeVideoId } from "./resource_link";

const ID = "dQw4w9WgXcQ";

describe("checkResourceLink", () => {
  it.each([
    ["", { kind: "empty" }],
    ["   ", { kind: "empty" }],
    [
      `https://www.youtube.com/watch?v=${ID}`,
      { kind: "youtube", url: `https://www.youtube.com/watch?v=${ID}`, videoId: ID },
    ],
    [`https://youtu.be/${ID}`, { kind: "youtube", url: `https://youtu.be/${ID}`, videoId: ID }],
    [
      `https://www.youtube.com/embed/${ID}?start=3`,
      { kind: "youtube", url: `https://www.youtube.com/embed/${ID}?start=3`, videoId: ID },
    ],
    [
      `https://www.youtube.com/watch?feature=share&v=${ID}`,
      { kind: "youtube", url: `https://www.youtube.com/watch?feature=share&v=${ID}`, videoId: ID },
    ],
    [`youtu.be/${ID}`, { kind: "youtube", url: `https://youtu.be/${ID}`, videoId: ID }],
    // 10 and 12 characters: a plain link.
    ["https://www.youtube.com/watch?v=dQw4w9WgXc", { kind: "link", url: "https://www.youtube.com/watch?v=dQw4w9WgXc" }],
    ["https://youtu.be/dQw4w9WgXcQQ", { kind: "link", url: "https://youtu.be/dQw4w9WgXcQQ" }],
    // Another host with a YouTube-like path is a plain link, not a video.
    [`https://evil.example/watch?v=${ID}`, { kind: "link", url: `https://evil.example/watch?v=${ID}` }],
    [`https://youtu.be.evil.example/${ID}`, { kind: "link", url: `https://youtu.be.evil.example/${ID}` }],
    ["http://example.com/sheet.pdf", { kind: "link", url: "http://example.com/sheet.pdf" }],
    // Refused: other schemes, even with a YouTube-like part, and addresses without a scheme.
    [`javascript:alert(1)//youtu.be/${ID}`, { kind: "invalid" }],
    [`javascript:alert(1)//www.youtube.com/watch?v=${ID}`, { kind: "invalid" }],
    [`data:text/html,youtu.be/${ID}`, { kind: "invalid" }],
    ["ftp://example.com/file", { kind: "invalid" }],
    ["example.com/page", { kind: "invalid" }],
    ["youtu.be/short", { kind: "invalid" }],
  ])("%j", (text, want) => {
    expect(checkResourceLink(text)).toEqual(want);
  });
});

describe("youtubeVideoId", () => {
  it.each([
    [`https://m.youtube.com/watch?v=${ID}#t=1`, ID],
    [`https://www.youtube.com/v/${ID}`, ID],
    ["https://www.youtube.com/watch?v=abcdefghij", null],
    ["https://www.youtube.com/watch?v=abcdefghijkl", null],
    [`javascript://youtu.be/${ID}`, null],
    [`https://vimeo.com/embed/${ID}`, null],
  ])("%j gives %j", (link, want) => {
    expect(youtubeVideoId(link)).toBe(want);
  });

  it("embeds by id", () => {
    expect(youtubeEmbedUrl(ID)).toBe(`https://www.youtube.com/embed/${ID}`);
  });
});
