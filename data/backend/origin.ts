// Where the UI reaches uvo-backend. The hosted web app is served by uvo-backend itself, so a production page
// loaded over http(s) talks to its own origin (whatever address and port the server runs on). The desktop
// shell's pages (uvo://localhost) and the development server use the configured origin.

export interface PageLocation {
  protocol: string;
  origin: string;
}

export function resolveBackendOrigin(
  page: PageLocation | undefined,
  configured: string,
  development: boolean,
): string | undefined {
  if (page && !development && (page.protocol === "http:" || page.protocol === "https:")) return page.origin;
  return configured || undefined;
}
