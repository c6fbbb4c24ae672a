// What the generate rewards made, as kept with the coin balance under `generatedRewards`.

/** What a "generate" reward made. */
export type GeneratedReward =
  { type: "poem"; poem: string; prompt?: string } | { type: "avatar"; mimeType: string; svg: string; prompt?: string };

/** Keeps only well-formed entries of a stored `generatedRewards` map. */
export function parseGeneratedRewards(raw: unknown): Record<string, GeneratedReward> {
  const out: Record<string, GeneratedReward> = {};
  if (!raw || typeof raw !== "object") return out;
  for (const [id, v] of Object.entries(raw as Record<string, unknown>)) {
    if (!v || typeof v !== "object") continue;
    const e = v as Record<string, unknown>;
    const prompt = typeof e.prompt === "string" ? e.prompt : undefined;
    if (e.type === "poem" && typeof e.poem === "string") out[id] = { type: "poem", poem: e.poem, prompt };
    else if (e.type === "avatar" && typeof e.svg === "string") {
      out[id] = { type: "avatar", mimeType: "image/svg+xml", svg: e.svg, prompt };
    }
  }
  return out;
}

/** An avatar picture as an image address: an SVG inside an <img> never runs scripts. */
export function avatarImageSrc(svg: string): string {
  return "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg);
}
