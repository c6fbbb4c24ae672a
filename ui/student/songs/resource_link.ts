// A song's resource line becomes a link only for web addresses: other schemes (javascript:, data:, file:)
// stay plain text.

/** The address to link to, or null when the line is not an http: or https: address. */
export function safeLinkHref(text: string): string | null {
  try {
    const url = new URL(text.trim());
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}
