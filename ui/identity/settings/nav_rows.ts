// The Navigation card's rows: every movable entry of the navigation table, whatever the user's role (the
// sidebar still hides what a role may not use).
import { navigationTable, type NavEntry } from "@/ui/frame";

export function navigationCardRows(websiteUrl: string): NavEntry[] {
  return navigationTable(websiteUrl).filter((e) => e.isMovable);
}
