// The schema.org description of a song list published on the page.

export interface NamedSong {
  title: string;
  artist: string;
}

export function songListJsonLd(name: string, description: string, songs: readonly NamedSong[]): string {
  const data = {
    "@context": "https://schema.org",
    "@type": "ItemList",
    name,
    description,
    itemListElement: songs.map((s, i) => ({
      "@type": "ListItem",
      position: i + 1,
      item: { "@type": "MusicComposition", name: s.title, byArtist: { "@type": "MusicGroup", name: s.artist } },
    })),
  };
  // "<" is escaped so no title can close the script element early.
  return JSON.stringify(data).replace(/</g, "\\u003c");
}
