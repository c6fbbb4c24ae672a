"use client";

// What Top Charts shows for the signed-in user, loaded again on "Retry" or when the user or role changes;
// results of a load that has been overtaken are dropped.
import { useCallback, useEffect, useState } from "react";
import type { LeaderboardEntry } from "@/data/leaderboard/leaderboard";
import { readOwnTeacherUid, readStudioName, watchLeaderboard } from "@/data/leaderboard/leaderboard_reads";

export type TopChartsView =
  | { kind: "loading" }
  | { kind: "error"; message: string }
  | { kind: "join" }
  | { kind: "comingSoon"; teacherName: string | null }
  | { kind: "leaderboard"; teacherName: string | null; entries: LeaderboardEntry[] };

export const LOAD_FAILED = "Failed to load leaderboard data.";

export function useTopCharts(
  uid: string | null,
  role: string | undefined,
  sessionLoading: boolean,
): { view: TopChartsView; retry: () => void } {
  const [view, setView] = useState<TopChartsView>({ kind: "loading" });
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (sessionLoading) return;
    // Cleared when this load is overtaken (new inputs, "Retry" or the screen closing).
    let live = true;
    const current = () => live;
    const show = (v: TopChartsView) => current() && setView(v);
    let detach: (() => void) | null = null;
    if (!uid) {
      show({ kind: "error", message: "Please log in to view this page." });
      return;
    }
    if (!role) {
      show({ kind: "loading" });
      return;
    }
    show({ kind: "loading" });
    if (role === "teacher") {
      let teacherName: string | null = null;
      void readStudioName(uid).then((name) => {
        if (!current()) return;
        teacherName = name;
        if (name === null) return;
        setView((v) => (v.kind === "leaderboard" ? { ...v, teacherName: name } : v));
      });
      detach = watchLeaderboard(
        uid,
        (entries) => show({ kind: "leaderboard", teacherName, entries }),
        (error) => {
          console.error("Error loading leaderboard:", error);
          show({ kind: "error", message: LOAD_FAILED });
        },
      );
    } else {
      readOwnTeacherUid(uid)
        .then(async (teacherUid) => {
          if (!teacherUid) return show({ kind: "join" });
          show({ kind: "comingSoon", teacherName: await readStudioName(teacherUid) });
        })
        .catch((error) => {
          console.error("Error loading leaderboard:", error);
          show({ kind: "error", message: LOAD_FAILED });
        });
    }
    return () => {
      live = false;
      detach?.();
    };
  }, [uid, role, sessionLoading, attempt]);

  const retry = useCallback(() => setAttempt((a) => a + 1), []);
  return { view, retry };
}
