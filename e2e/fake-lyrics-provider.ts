// A stand-in for the LRCLIB-style lyrics provider on loopback, for browser tests of the Lyric tool. Every
// title has lyrics ("<title> — line one" …), except titles starting with "Unknown", which are not found.

import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

export function lyricsFor(title: string): string {
  return `${title} — line one\n${title} — line two`;
}

export async function startFakeLyricsProvider(): Promise<{ url: string; close: () => Promise<void> }> {
  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const title = url.searchParams.get("track_name") ?? "";
    const artist = url.searchParams.get("artist_name") ?? "";
    const found = title !== "" && !title.startsWith("Unknown");
    const record = { trackName: title, artistName: artist, plainLyrics: lyricsFor(title) };
    res.setHeader("Content-Type", "application/json");
    if (url.pathname === "/api/get") {
      res.statusCode = found ? 200 : 404;
      res.end(JSON.stringify(found ? record : { message: "Not found" }));
    } else if (url.pathname === "/api/search") {
      res.end(JSON.stringify(found ? [record] : []));
    } else {
      res.statusCode = 404;
      res.end("{}");
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((resolve) => server.close(() => resolve())) };
}
