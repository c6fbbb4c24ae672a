// The activity queries of the teacher's and the administrator's screens, and the people their filters list.

import {
  collection,
  doc,
  getDoc,
  getDocs,
  limit,
  onSnapshot,
  orderBy,
  query,
  where,
  type Firestore,
  type QueryConstraint,
  type QuerySnapshot,
  type Unsubscribe,
} from "@/backend/sdk/firestore";
import { paths } from "../defaults";
import type { ActivityLogEntry, StudentTeacherLink } from "../types";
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

/** Live links of the teacher's students. */
export function listenTeacherLinks(
  db: Firestore,
  teacherUid: string,
  onLinks: (links: StudentTeacherLink[]) => void,
  onError: (error: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    query(collection(db, paths.links), where("teacherUid", "==", teacherUid)),
    (snap: QuerySnapshot) => onLinks(snap.docs.map((d) => ({ ...(d.data() as StudentTeacherLink), studentUid: d.id }))),
    onError,
  );
}

/** A user's display name, "" when unknown or unreadable. */
export async function readDisplayName(db: Firestore, uid: string): Promise<string> {
  try {
    const snap = await getDoc(doc(db, paths.user(uid)));
    const name = snap.exists() ? (snap.data() as { displayName?: unknown }).displayName : "";
    return typeof name === "string" ? name : "";
  } catch {
    return "";
  }
}

export interface RoleUser {
  uid: string;
  displayName?: string;
  email?: string;
}

/** Every user with `role` (the administrator's filter lists). */
export async function fetchUsersByRole(db: Firestore, role: "teacher" | "student"): Promise<RoleUser[]> {
  const snap = await getDocs(query(collection(db, paths.users), where("role", "==", role)));
  return snap.docs.map((d) => {
    const data = d.data() as { displayName?: unknown; email?: unknown };
    return {
      uid: d.id,
      displayName: typeof data.displayName === "string" ? data.displayName : undefined,
      email: typeof data.email === "string" ? data.email : undefined,
    };
  });
}
