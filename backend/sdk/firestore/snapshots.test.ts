import { describe, expect, it } from "vitest";
import { initializeApp } from "../app";
import { Firestore, collection, limit, orderBy, query, where } from "./references";
import { QueryView } from "./snapshots";

const app = initializeApp({ apiKey: "k", authDomain: "127.0.0.1:1", projectId: "p" }, "snapshots-test");
const db = new Firestore(app);
const songs = collection(db, "users/u1/songs");
const doc = (id: string, fields: Record<string, unknown>, updateTime = 1) => ({
  path: `users/u1/songs/${id}`,
  fields: fields as never,
  createTime: 1,
  updateTime,
});

describe("QueryView", () => {
  it("keeps the query's order and reports each change with its indexes", () => {
    const view = new QueryView(query(songs, orderBy("n", "desc")));
    const first = view.apply(
      [
        { type: "added", doc: doc("a", { n: 1 }) },
        { type: "added", doc: doc("b", { n: 3 }) },
      ],
      true,
    );
    expect(first.docs.map((d) => d.id)).toEqual(["b", "a"]);
    expect(first.docChanges().map((c) => [c.type, c.doc.id, c.oldIndex, c.newIndex])).toEqual([
      ["added", "b", -1, 0],
      ["added", "a", -1, 1],
    ]);
    const second = view.apply(
      [
        { type: "modified", doc: doc("a", { n: 5 }, 2) },
        { type: "removed", path: "users/u1/songs/b" },
      ],
      false,
    );
    expect(second.docs.map((d) => [d.id, d.data().n])).toEqual([["a", 5]]);
    expect(second.docChanges().map((c) => [c.type, c.doc.id, c.oldIndex, c.newIndex])).toEqual([
      ["removed", "b", 0, -1],
      ["modified", "a", 1, 0],
    ]);
    expect(second.size).toBe(1);
    expect(second.empty).toBe(false);
  });

  it("replaces the whole result on a new initial snapshot (after a reconnect)", () => {
    const view = new QueryView(query(songs, orderBy("n"), limit(2)));
    view.apply(
      [
        { type: "added", doc: doc("a", { n: 1 }) },
        { type: "added", doc: doc("b", { n: 2 }) },
      ],
      true,
    );
    const again = view.apply(
      [
        { type: "added", doc: doc("b", { n: 2 }) },
        { type: "added", doc: doc("c", { n: 3 }) },
      ],
      true,
    );
    expect(again.docs.map((d) => d.id)).toEqual(["b", "c"]);
    expect(again.docChanges().map((c) => [c.type, c.doc.id])).toEqual([
      ["removed", "a"],
      ["added", "c"],
    ]);
  });

  it("orders by the inequality field, then the id, when no ordering is given", () => {
    const view = new QueryView(query(songs, where("n", ">=", 1)));
    const snap = view.apply(
      [
        { type: "added", doc: doc("z", { n: 1 }) },
        { type: "added", doc: doc("y", { n: 2 }) },
        { type: "added", doc: doc("x", { n: 1 }) },
      ],
      true,
    );
    expect(snap.docs.map((d) => d.id)).toEqual(["x", "z", "y"]);
  });

  it("hands out copies of the data", () => {
    const view = new QueryView(songs);
    const snap = view.apply([{ type: "added", doc: doc("a", { tags: ["x"] }) }], true);
    (snap.docs[0].data().tags as string[]).push("y");
    expect(snap.docs[0].data().tags).toEqual(["x"]);
    expect(snap.docs[0].get("tags")).toEqual(["x"]);
  });
});
