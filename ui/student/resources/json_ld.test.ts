import { expect, it } from "vitest";
import { Timestamp } from "@/backend/sdk/firestore";
import { jsonLdText, resourcesJsonLd } from "./json_ld";
import type { ResourceItem } from "./resource_item";

const t = Timestamp.fromMillis(Date.UTC(2026, 0, 2, 3, 4, 5));
const base = {
  description: "d",
  labels: ["a", "b"] as string[],
  status: "approved",
  isPrivate: false,
  isArchived: false,
  submittedByUid: "u",
  submitterRole: "teacher",
  submittedAt: t,
  createdAt: t,
  updatedAt: t,
} as const;

it("lists videos with their media, files as documents, and falls back to the community as author", () => {
  const items: ResourceItem[] = [
    {
      ...base,
      id: "1",
      title: "Video",
      type: "youtube_video",
      url: "https://youtu.be/dQw4w9WgXcQ",
      submittedByName: "Tess",
    },
    {
      ...base,
      id: "2",
      title: "Sheet",
      type: "file_upload",
      url: null,
      filePath: "https://files.example/s.pdf",
      originalFileType: "application/pdf",
      submittedByName: "",
    },
  ];
  const ld = resourcesJsonLd(items) as { itemListElement: { position: number; item: Record<string, unknown> }[] };
  expect(ld.itemListElement[0]).toMatchObject({
    position: 1,
    item: {
      "@type": "WebPage",
      url: "https://youtu.be/dQw4w9WgXcQ",
      keywords: "a, b",
      author: { name: "Tess" },
      datePublished: "2026-01-02T03:04:05.000Z",
      associatedMedia: {
        "@type": "VideoObject",
        thumbnailUrl: "https://img.youtube.com/vi/dQw4w9WgXcQ/hqdefault.jpg",
        embedUrl: "https://www.youtube.com/embed/dQw4w9WgXcQ",
      },
    },
  });
  expect(ld.itemListElement[1].item).toMatchObject({
    "@type": "DigitalDocument",
    url: "https://files.example/s.pdf",
    encodingFormat: "application/pdf",
    author: { name: "Uvo Studio Community" },
  });
});

it("cannot close its script element", () => {
  expect(jsonLdText({ name: "</script><script>alert(1)</script>" })).not.toContain("</script>");
});
