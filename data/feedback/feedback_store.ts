// Reads and writes of the feedback board: the live lists, posting with attachments (rolled back whole on a
// failed upload), the vote toggle, the status and comments. The handles are passed in, so the same code runs
// against any server.

import {
  addDoc,
  collection,
  deleteDoc,
  doc,
  increment,
  onSnapshot,
  orderBy,
  query,
  runTransaction,
  serverTimestamp,
  updateDoc,
  writeBatch,
  type DocumentSnapshot,
  type Firestore,
  type QuerySnapshot,
  type Unsubscribe,
} from "@/backend/sdk/firestore";
import { deleteObject, getDownloadURL, ref, uploadBytes, type Storage } from "@/backend/sdk/storage";
import { paths } from "../defaults";
import type { FeedbackAttachment, FeedbackCategory, FeedbackComment, FeedbackItem, FeedbackStatus } from "../types";
import { attachmentPath } from "./attachments";
import { ANONYMOUS, toggledVotes } from "./display";

export type FeedbackSort = "newest" | "upvotes";
export type WithId<T> = T & { id: string };

/** Live list of every item in the chosen order. */
export function listenFeedbackItems(
  db: Firestore,
  sort: FeedbackSort,
  onItems: (items: WithId<FeedbackItem>[]) => void,
  onError: (error: unknown) => void,
): Unsubscribe {
  const order =
    sort === "upvotes"
      ? [orderBy("upvoteCount", "desc"), orderBy("createdAt", "desc")]
      : [orderBy("createdAt", "desc")];
  return onSnapshot(
    query(collection(db, paths.feedbackItems), ...order),
    (snap: QuerySnapshot) => onItems(snap.docs.map((d) => ({ ...(d.data() as FeedbackItem), id: d.id }))),
    onError,
  );
}

/** Live item; `null` when it does not exist. */
export function listenFeedbackItem(
  db: Firestore,
  itemId: string,
  onItem: (item: WithId<FeedbackItem> | null) => void,
  onError: (error: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    doc(db, paths.feedbackItems, itemId),
    (snap: DocumentSnapshot) => onItem(snap.exists() ? { ...(snap.data() as FeedbackItem), id: snap.id } : null),
    onError,
  );
}

/** Live comments of an item, oldest first. */
export function listenFeedbackComments(
  db: Firestore,
  itemId: string,
  onComments: (comments: WithId<FeedbackComment>[]) => void,
  onError: (error: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    query(collection(db, paths.feedbackComments(itemId)), orderBy("timestamp", "asc")),
    (snap: QuerySnapshot) => onComments(snap.docs.map((d) => ({ ...(d.data() as FeedbackComment), id: d.id }))),
    onError,
  );
}

export interface Poster {
  uid: string;
  /** The profile's display name, else the account address, else "Anonymous User". */
  name: string;
  email: string;
}

export interface NewFeedback {
  title: string;
  category: FeedbackCategory;
  description: string;
  isAnonymous: boolean;
}

/** Uploads one file; a failure rejects. */
export interface UploadFile {
  name: string;
  type: string;
  data: Blob | Uint8Array;
}

export type SubmitResult =
  { ok: true; itemId: string } | { ok: false; reason: "upload"; fileName: string } | { ok: false; reason: "other" };

/** The item document as it is first added. */
export function newFeedbackDocument(poster: Poster, input: NewFeedback, now: unknown): Record<string, unknown> {
  return {
    title: input.title.trim(),
    category: input.category,
    description: input.description.trim(),
    isAnonymous: input.isAnonymous,
    submitterUid: poster.uid,
    submitterName: input.isAnonymous ? ANONYMOUS : poster.name || "User",
    actualSubmitterName: poster.name || "User",
    actualSubmitterEmail: poster.email || "",
    status: "New",
    createdAt: now,
    updatedAt: now,
    upvotes: [],
    upvoteCount: 0,
    commentCount: 0,
    attachments: [],
  };
}

/**
 * Adds the item, uploads its files one after another under generated keys, then records them on the item.
 * Any failure deletes the files already uploaded and the item, so nothing of a failed posting stays.
 */
export async function submitFeedback(
  db: Firestore,
  storage: Storage,
  poster: Poster,
  input: NewFeedback,
  files: readonly UploadFile[],
  now: () => number = Date.now,
): Promise<SubmitResult> {
  let itemId: string | null = null;
  const uploaded: string[] = [];
  const rollBack = async () => {
    for (const path of uploaded) {
      try {
        await deleteObject(ref(storage, path));
      } catch (error) {
        console.error("Failed to clean up feedback attachment " + path, error);
      }
    }
    if (!itemId) return;
    try {
      await deleteDoc(doc(db, paths.feedbackItems, itemId));
      console.log("Cleaned up orphaned feedback item: " + itemId);
    } catch (error) {
      console.error("Failed to clean up orphaned feedback item " + itemId, error);
    }
  };
  try {
    const added = await addDoc(
      collection(db, paths.feedbackItems),
      newFeedbackDocument(poster, input, serverTimestamp()),
    );
    itemId = added.id;
    const attachments: FeedbackAttachment[] = [];
    for (const file of files) {
      const storagePath = attachmentPath(poster.uid, itemId, now());
      try {
        const fileRef = ref(storage, storagePath);
        await uploadBytes(fileRef, file.data, { contentType: file.type });
        uploaded.push(storagePath);
        attachments.push({ url: await getDownloadURL(fileRef), name: file.name, type: file.type, storagePath });
      } catch (error) {
        console.error("Error uploading feedback attachment:", error);
        await rollBack();
        return { ok: false, reason: "upload", fileName: file.name };
      }
    }
    if (attachments.length > 0) await updateDoc(added, { attachments });
    return { ok: true, itemId };
  } catch (error) {
    console.error("Error submitting feedback:", error);
    await rollBack();
    return { ok: false, reason: "other" };
  }
}

/** Toggles the caller's vote in a transaction: the uid leaves or joins the set and the count follows. */
export async function toggleUpvote(db: Firestore, itemId: string, uid: string): Promise<void> {
  const itemRef = doc(db, paths.feedbackItems, itemId);
  await runTransaction(db, async (tx) => {
    const snap = await tx.get(itemRef);
    if (!snap.exists()) throw new Error("Document does not exist!");
    const data = snap.data() as Partial<FeedbackItem>;
    const next = toggledVotes(data.upvotes, data.upvoteCount, uid);
    tx.update(itemRef, { upvotes: next.upvotes, upvoteCount: next.upvoteCount, updatedAt: serverTimestamp() });
  });
}

/** The administrator sets an item's status. */
export async function setFeedbackStatus(db: Firestore, itemId: string, status: FeedbackStatus): Promise<void> {
  await updateDoc(doc(db, paths.feedbackItems, itemId), { status, updatedAt: serverTimestamp() });
}

export interface Commenter {
  uid: string;
  /** The display name, else "User". */
  name: string;
  email: string;
  isAdmin: boolean;
}

/** The comment document; an anonymous administrator is still named and marked "Admin". */
export function newCommentDocument(
  commenter: Commenter,
  content: string,
  isAnonymous: boolean,
  now: unknown,
): FeedbackCommentWrite {
  const name = commenter.name || "User";
  return {
    commenterUid: commenter.uid,
    commenterName: isAnonymous && !commenter.isAdmin ? ANONYMOUS : name,
    actualCommenterName: name,
    actualCommenterEmail: commenter.email || "",
    content: content.trim(),
    isAnonymous,
    isAdminComment: commenter.isAdmin,
    timestamp: now,
  };
}
type FeedbackCommentWrite = Omit<FeedbackComment, "timestamp"> & { timestamp: unknown };

/** Adds the comment and raises the item's count in one batch, so the count always matches the comments. */
export async function addFeedbackComment(
  db: Firestore,
  itemId: string,
  commenter: Commenter,
  content: string,
  isAnonymous: boolean,
): Promise<void> {
  const batch = writeBatch(db);
  batch.set(
    doc(collection(db, paths.feedbackComments(itemId))),
    newCommentDocument(commenter, content, isAnonymous, serverTimestamp()),
  );
  batch.update(doc(db, paths.feedbackItems, itemId), { commentCount: increment(1) });
  await batch.commit();
}
