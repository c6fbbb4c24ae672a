// The structured data (schema.org JSON-LD) of the resources on screen.

import type { ResourceItem } from "./resource_item";
import { youtubeEmbedUrl, youtubeThumbnailUrl, youtubeVideoId } from "./resource_link";

function iso(t: { toDate(): Date } | undefined | null): string | undefined {
  return t && typeof t.toDate === "function" ? t.toDate().toISOString() : undefined;
}

export function resourcesJsonLd(resources: readonly ResourceItem[]): Record<string, unknown> {
  return {
    "@context": "https://schema.org",
    "@type": "ItemList",
    name: "Shared Music Resources on Uvo Studio",
    description:
      "A collection of learning materials, backing tracks, sheet music, and other musical resources shared by the Uvo Studio community.",
    itemListElement: resources.map((r, i) => {
      const web = r.type === "link" || r.type === "youtube_video";
      const videoId = r.type === "youtube_video" && r.url ? youtubeVideoId(r.url) : null;
      const item: Record<string, unknown> = {
        "@type": web ? "WebPage" : "DigitalDocument",
        name: r.title,
        description: r.description,
        url: r.url ?? r.filePath ?? undefined,
        keywords: (r.labels ?? []).join(", "),
        author: { "@type": "Person", name: r.submittedByName || "Uvo Studio Community" },
        datePublished: iso(r.submittedAt),
        dateModified: iso(r.updatedAt),
      };
      if (r.originalFileType) item.encodingFormat = r.originalFileType;
      if (videoId) {
        item.associatedMedia = {
          "@type": "VideoObject",
          name: r.title,
          description: r.description,
          thumbnailUrl: youtubeThumbnailUrl(videoId),
          embedUrl: youtubeEmbedUrl(videoId),
          uploadDate: iso(r.submittedAt),
        };
      }
      return { "@type": "ListItem", position: i + 1, item };
    }),
  };
}

/** The JSON text for a script element: "<" escaped so no stored text can close the element. */
export function jsonLdText(data: unknown): string {
  return JSON.stringify(data).replace(/</g, "\\u003c");
}
