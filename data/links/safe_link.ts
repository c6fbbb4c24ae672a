// The one check for addresses the product shows as links or opens: only http: and https: addresses pass.
// Other schemes (javascript:, data:, file:, …) are never linked, stored as links or opened.

/** The address to link to, or null when the text is not an http: or https: address. */
export function safeLinkHref(text: string): string | null {
  try {
    const url = new URL(text.trim());
    return (url.protocol === "http:" || url.protocol === "https:") && url.hostname !== "" ? url.href : null;
  } catch {
    return null;
  }
}

/** True when the text is an http: or https: address. */
export function isWebAddress(text: string): boolean {
  return safeLinkHref(text) !== null;
}
