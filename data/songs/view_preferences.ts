// The Songs screen's view preferences on the profile, each written alone by its field path.

import { doc, updateDoc } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import type { SongsViewMode } from "../types";

export async function saveSongsViewMode(uid: string, mode: SongsViewMode): Promise<void> {
  await updateDoc(doc(db, "users", uid), "preferences.songsViewMode", mode);
}

export async function saveSongsFavoritesOnly(uid: string, on: boolean): Promise<void> {
  await updateDoc(doc(db, "users", uid), "preferences.songsShowFavoritesOnly", on);
}
