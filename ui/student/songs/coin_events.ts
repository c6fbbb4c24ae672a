// Which coin event a song's change earns, and the toast that announces it.

export type SongCoinEvent = "addSong" | "startSong" | "masterSong";

/** The event of a status change: to "Mastered" from anything else; else "To Learn" to "Learning" or "Priority". */
export function coinEventForStatusChange(oldStatus: string, newStatus: string): SongCoinEvent | null {
  if (newStatus === "Mastered" && oldStatus !== "Mastered") return "masterSong";
  if (oldStatus === "To Learn" && (newStatus === "Learning" || newStatus === "Priority")) return "startSong";
  return null;
}

export const COIN_TOAST_TITLE = "Uvo Coins Earned!";

export const COIN_TOAST_DESCRIPTION: Record<SongCoinEvent, string> = {
  addSong: "+10 for adding a new song.",
  startSong: "+25 for starting to learn a song.",
  masterSong: "+100 for mastering a song!",
};
