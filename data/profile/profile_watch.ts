// A profile (`users/{uid}`) held live: the document's data, or null while it does not exist.

import { doc, onSnapshot, type DocumentData, type DocumentSnapshot, type Unsubscribe } from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";

export function watchProfile(
  uid: string,
  onProfile: (data: DocumentData | null) => void,
  onError: (error: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    doc(db, "users", uid),
    (snap: DocumentSnapshot) => onProfile(snap.exists() ? snap.data() : null),
    onError,
  );
}
