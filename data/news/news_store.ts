// A teacher's news items (`newsItems`): live lists by author, newest `itemDate` first, and the teacher's
// saves and deletes. An edit never rewrites `createdAt`.

import {
  addDoc,
  collection,
  deleteDoc,
  doc,
  limit as limitTo,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  Timestamp,
  updateDoc,
  where,
  type QuerySnapshot,
  type Unsubscribe,
} from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { paths } from "@/data/defaults";
import type { NewsItem, TimestampValue, WithId } from "@/data/types";

export type NewsEntry = WithId<Partial<NewsItem>> & { title: string; content: string };

function entryOf(id: string, data: Record<string, unknown>): NewsEntry {
  return {
    ...(data as Partial<NewsItem>),
    id,
    title: typeof data.title === "string" ? data.title : "",
    content: typeof data.content === "string" ? data.content : "",
  };
}

/** The items by `authorUid`, newest `itemDate` first (at most `max` when given), live. */
export function listenNews(
  authorUid: string,
  max: number | null,
  onItems: (items: NewsEntry[]) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  const constraints = [
    where("authorUid", "==", authorUid),
    orderBy("itemDate", "desc"),
    ...(max ? [limitTo(max)] : []),
  ];
  return onSnapshot(
    query(collection(db, paths.newsItems), ...constraints),
    (snap: QuerySnapshot) => onItems(snap.docs.map((d) => entryOf(d.id, d.data() as Record<string, unknown>))),
    onError,
  );
}

export interface NewsFields {
  title: string;
  content: string;
  itemDate: Date;
  authorUid: string;
  authorName: string;
}

function stored(fields: NewsFields) {
  return { ...fields, itemDate: Timestamp.fromDate(fields.itemDate), updatedAt: serverTimestamp() };
}

export async function addNewsItem(fields: NewsFields): Promise<string> {
  const ref = await addDoc(collection(db, paths.newsItems), { ...stored(fields), createdAt: serverTimestamp() });
  return ref.id;
}

/** Saves an edit; `createdAt` stays as it was. */
export async function updateNewsItem(itemId: string, fields: NewsFields): Promise<void> {
  await updateDoc(doc(db, paths.newsItems, itemId), stored(fields));
}

export async function deleteNewsItem(itemId: string): Promise<void> {
  await deleteDoc(doc(db, paths.newsItems, itemId));
}

/** A stored time as a Date, or null while the server time is not yet known. */
export function dateOf(t: TimestampValue | null | undefined): Date | null {
  return t && typeof t.toDate === "function" ? t.toDate() : null;
}
