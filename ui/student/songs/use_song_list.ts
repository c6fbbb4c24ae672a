"use client";

// A student's songs, live: null while the first result is awaited.

import { useEffect, useState } from "react";
import type { SongItem } from "@/data/songs/song_doc";
import { subscribeSongs } from "@/data/songs/song_store";

export function useSongList(studentUid: string | null, onError: (error: unknown) => void): SongItem[] | null {
  const [state, setState] = useState<{ uid: string | null; songs: SongItem[] | null }>({ uid: null, songs: null });
  useEffect(() => {
    if (!studentUid) return;
    const stop = subscribeSongs(
      studentUid,
      (songs) => setState({ uid: studentUid, songs }),
      (error) => {
        onError(error);
        setState({ uid: studentUid, songs: [] });
      },
    );
    return stop;
    // The error handler is a notification only; a new one does not restart the listener.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [studentUid]);
  return state.uid === studentUid ? state.songs : null;
}
