// What a resource's link is: a YouTube video (and its id), a plain web link, or refused. Only http: and
// https: addresses are accepted; a YouTube address typed without its scheme ("youtu.be/…") is taken as https.

import { safeLinkHref } from "@/ui/student/songs/resource_link";

const YOUTUBE_PATTERN = /^.*(youtu.be\/|v\/|u\/\w\/|embed\/|watch\?v=|&v=)([^#&?]*).*/;
const YOUTUBE_HOSTS = new Set([
  "youtube.com",
  "www.youtube.com",
  "m.youtube.com",
  "music.youtube.com",
  "youtu.be",
  "www.youtube-nocookie.com",
  "youtube-nocookie.com",
]);
const HAS_SCHEME = /^[a-z][a-z0-9+.-]*:/i;

/** The video id of a YouTube address on a YouTube host (exactly 11 characters), else null. */
export function youtubeVideoId(link: string): string | null {
  const href = safeLinkHref(link);
  if (!href || !YOUTUBE_HOSTS.has(new URL(href).hostname)) return null;
  const match = YOUTUBE_PATTERN.exec(link.trim());
  return match && match[2].length === 11 ? match[2] : null;
}

export type LinkCheck =
  | { kind: "empty" }
  | { kind: "youtube"; url: string; videoId: string }
  | { kind: "link"; url: string }
  | { kind: "invalid" };

/** The link field of the resource dialog, checked: what is stored, or refused. */
export function checkResourceLink(text: string): LinkCheck {
  const trimmed = text.trim();
  if (trimmed === "") return { kind: "empty" };
  const candidate = HAS_SCHEME.test(trimmed) ? trimmed : `https://${trimmed}`;
  const videoId = youtubeVideoId(candidate);
  if (videoId) return { kind: "youtube", url: candidate, videoId };
  // Without a scheme only a YouTube address is taken; any other address must say http:// or https://.
  if (!HAS_SCHEME.test(trimmed) || !safeLinkHref(trimmed)) return { kind: "invalid" };
  return { kind: "link", url: trimmed };
}

/** YouTube's embedded player for a video id. */
export function youtubeEmbedUrl(videoId: string): string {
  return `https://www.youtube.com/embed/${encodeURIComponent(videoId)}`;
}

/** YouTube's high-quality thumbnail for a video id. */
export function youtubeThumbnailUrl(videoId: string): string {
  return `https://img.youtube.com/vi/${encodeURIComponent(videoId)}/hqdefault.jpg`;
}
