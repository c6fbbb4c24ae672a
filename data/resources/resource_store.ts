// Reads and writes of `resources/{id}` and of the profile fields the Resources screen keeps (favourites
// and view preferences). The server decides who may write what; these only carry the writes.

import {
  addDoc,
  arrayRemove,
  arrayUnion,
  collection,
  deleteDoc,
  doc,
  getCountFromServer,
  getDoc,
  onSnapshot,
  orderBy,
  query,
  serverTimestamp,
  updateDoc,
  where,
  type QuerySnapshot,
  type Unsubscribe,
} from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { paths } from "@/data/defaults";
import type { Resource } from "@/data/types";

export type StoredResource = Resource & { id: string };

function items(snap: QuerySnapshot): StoredResource[] {
  return snap.docs.map((d) => ({ ...(d.data() as Resource), id: d.id }));
}

type Listener = (resources: StoredResource[]) => void;
type Failure = (error: unknown) => void;

const resources = () => collection(db, paths.resources);

/** Shared approved resources, newest first, live. */
export function listenSharedResources(next: Listener, fail: Failure): Unsubscribe {
  const q = query(
    resources(),
    where("status", "==", "approved"),
    where("isArchived", "==", false),
    where("isPrivate", "==", false),
    orderBy("submittedAt", "desc"),
  );
  return onSnapshot(q, (snap: QuerySnapshot) => next(items(snap)), fail);
}

/** The user's own private resources, newest first, live. */
export function listenOwnPrivateResources(uid: string, next: Listener, fail: Failure): Unsubscribe {
  const q = query(
    resources(),
    where("submittedByUid", "==", uid),
    where("isPrivate", "==", true),
    where("isArchived", "==", false),
    orderBy("submittedAt", "desc"),
  );
  return onSnapshot(q, (snap: QuerySnapshot) => next(items(snap)), fail);
}

/** Every resource awaiting review, newest first, live (teachers). */
export function listenPendingResources(next: Listener, fail: Failure): Unsubscribe {
  const q = query(resources(), where("status", "==", "pending"), orderBy("submittedAt", "desc"));
  return onSnapshot(q, (snap: QuerySnapshot) => next(items(snap)), fail);
}

/** How many resources the user has submitted, whatever their status. */
export async function countOwnResources(uid: string): Promise<number> {
  const snap = await getCountFromServer(query(resources(), where("submittedByUid", "==", uid)));
  return snap.data().count;
}

/** The value standing for the server's time in a write. */
export const serverTime = serverTimestamp;

/** Adds a resource with its creation times; completes with its id. */
export async function addResource(fields: Record<string, unknown>): Promise<string> {
  const ref = await addDoc(resources(), { ...fields, submittedAt: serverTimestamp(), createdAt: serverTimestamp() });
  return ref.id;
}

export async function updateResource(id: string, fields: Record<string, unknown>): Promise<void> {
  await updateDoc(doc(db, paths.resources, id), fields);
}

export async function approveResource(id: string, approver: { uid: string; name: string }): Promise<void> {
  await updateResource(id, {
    status: "approved",
    isArchived: false,
    approvedByUid: approver.uid,
    approvedByName: approver.name,
    approvedAt: serverTimestamp(),
    updatedAt: serverTimestamp(),
  });
}

export async function rejectResource(id: string): Promise<void> {
  await updateResource(id, { status: "rejected", updatedAt: serverTimestamp() });
}

export async function setResourceArchived(id: string, archived: boolean): Promise<void> {
  await updateResource(id, { isArchived: archived, updatedAt: serverTimestamp() });
}

export async function deleteResource(id: string): Promise<void> {
  await deleteDoc(doc(db, paths.resources, id));
}

/** True when the student's link document names a teacher (read once). */
export async function readIsLinked(uid: string): Promise<boolean> {
  const snap = await getDoc(doc(db, paths.link(uid)));
  const teacherUid = snap.exists() ? snap.data().teacherUid : undefined;
  return typeof teacherUid === "string" && teacherUid !== "";
}

export async function setFavouriteResource(uid: string, resourceId: string, favourite: boolean): Promise<void> {
  await updateDoc(doc(db, paths.user(uid)), {
    favoriteResourceIds: favourite ? arrayUnion(resourceId) : arrayRemove(resourceId),
  });
}

export type ResourcePreference = "resourcesViewMode" | "resourcesShowFavoritesOnly" | "showStudentSubmittedResources";

/** Writes one preference by its field path, leaving the others as they are. */
export async function saveResourcePreference(
  uid: string,
  key: ResourcePreference,
  value: string | boolean,
): Promise<void> {
  await updateDoc(doc(db, paths.user(uid)), `preferences.${key}`, value);
}

export { earnCoins } from "@/data/coins/earn_coins";
