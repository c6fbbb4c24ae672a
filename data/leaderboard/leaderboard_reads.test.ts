import { beforeEach, describe, expect, it, vi } from "vitest";

// The backend as the leaderboard sees it: one live query whose snapshots the test fires, and profile reads the
// test answers in any order.
type Snapshot = { docs: { id: string }[] };
let fire: (snap: Snapshot) => void = () => {};
type Reply = { resolve: (data: Record<string, unknown> | null) => void; reject: (error: Error) => void };
const pending = new Map<string, Reply[]>();

vi.mock("../backend/db", () => ({ db: {} }));
vi.mock("@/backend/sdk/firestore", () => ({
  collection: (_db: unknown, path: string) => ({ path }),
  where: () => ({}),
  query: (c: unknown) => c,
  doc: (_db: unknown, path: string) => ({ path }),
  onSnapshot: (_q: unknown, next: (s: Snapshot) => void) => {
    fire = next;
    return () => {};
  },
  getDoc: (ref: { path: string }) =>
    new Promise((resolve, reject) => {
      const list = pending.get(ref.path) ?? [];
      list.push({ resolve: (data) => resolve({ exists: () => data !== null, data: () => data }), reject });
      pending.set(ref.path, list);
    }),
}));

import { watchLeaderboard } from "./leaderboard_reads";

/** Answers the newest ("last") or the oldest ("first") read of the student `uid` still waiting. */
const answer = (which: "first" | "last", uid: string, coins: number) => {
  const list = pending.get(`users/${uid}`)!;
  (which === "first" ? list.shift() : list.pop())!.resolve({
    role: "student",
    firstName: uid,
    uvoCoins: coins,
    preferences: { showOnLeaderboard: true },
  });
};

beforeEach(() => pending.clear());

describe("the live leaderboard", () => {
  it("drops the profiles of a snapshot that a newer one overtook", async () => {
    const seen: string[][] = [];
    watchLeaderboard(
      "t1",
      (entries) => seen.push(entries.map((e) => `${e.name}:${e.totalCoins}`)),
      () => {},
    );
    fire({ docs: [{ id: "ann" }] });
    fire({ docs: [{ id: "ann" }, { id: "ben" }] });
    // The newer snapshot's reads answer first, the older one's last.
    answer("last", "ann", 20);
    answer("last", "ben", 30);
    await vi.waitFor(() => expect(seen).toEqual([["ben:30", "ann:20"]]));
    answer("first", "ann", 5);
    await new Promise((r) => setTimeout(r, 10));
    expect(seen).toEqual([["ben:30", "ann:20"]]);
  });

  it("empties the list when the last link goes, and reports a failed read of the latest snapshot", async () => {
    const seen: number[] = [];
    const errors: string[] = [];
    watchLeaderboard(
      "t1",
      (entries) => seen.push(entries.length),
      (e) => errors.push((e as Error).message),
    );
    fire({ docs: [{ id: "cat" }] });
    fire({ docs: [] });
    expect(seen).toEqual([0]);
    // The overtaken snapshot's failure is dropped too.
    pending.get("users/cat")!.shift()!.reject(new Error("stale"));
    fire({ docs: [{ id: "dan" }] });
    pending.get("users/dan")!.shift()!.reject(new Error("permission-denied"));
    await vi.waitFor(() => expect(errors).toEqual(["permission-denied"]));
    expect(seen).toEqual([0]);
  });
});
