// The one-shot activity queries of the teacher's and the administrator's screens.

import {
  collection, getDocs, limit, orderBy, query, where, type Firestore, type QueryConstraint,
} from "@/backend/sdk/firestore";
import { paths } from "../defaults";
import type { ActivityLogEntry } from "../types";
import { FEED_QUERY_LIMIT, adminQueryFilters, type AdminFilters, type FeedEntry, type FeedSort } from "./feeds";

function direction(sort: FeedSort): "asc" | "desc" {
  return sort === "newest" ? "desc" : "asc";
}

async function run(db: Firestore, constraints: QueryConstraint[]): Promise<FeedEntry[]> {
  const snap = await getDocs(query(collection(db, paths.activityLog), ...constraints));
  return snap.docs.map((d) => ({ ...(d.data() as ActivityLogEntry), id: d.id }));
}

/** The teacher's two queries, run together: entries naming the teacher as target, and the teacher's own. */
export async function fetchTeacherEntries(
  db: Firestore,
  teacherUid: string,
  sort: FeedSort,
): Promise<{ targeted: FeedEntry[]; own: FeedEntry[] }> {
  const order = [orderBy("timestamp", direction(sort)), limit(FEED_QUERY_LIMIT)];
  const [targeted, own] = await Promise.all([
    run(db, [where("targetTeacherUid", "==", teacherUid), ...order]),
    run(db, [where("actorUid", "==", teacherUid), ...order]),
  ]);
  return { targeted, own };
}

/** The administrator's query with its filters. */
export async function fetchAdminEntries(db: Firestore, filters: AdminFilters, sort: FeedSort): Promise<FeedEntry[]> {
  const wheres = adminQueryFilters(filters).map((f) => where(f.field, "==", f.value));
  return run(db, [...wheres, orderBy("timestamp", direction(sort)), limit(FEED_QUERY_LIMIT)]);
}
