// The teacher's shareable Teacher ID: "UVO-TCHR-" and seven characters drawn from a cryptographic source.
// The server refuses an ID another teacher holds; a refused ID is replaced by a fresh one and tried again.

import {
  doc,
  onSnapshot,
  serverTimestamp,
  setDoc,
  type DocumentSnapshot,
  type Unsubscribe,
} from "@/backend/sdk/firestore";
import { db } from "@/data/backend/db";
import { paths, TEACHER_ID_PREFIX } from "@/data/defaults";

const ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
export const TEACHER_ID_LENGTH = 7;
/** Attempts before giving up when every drawn ID is refused. */
export const TEACHER_ID_ATTEMPTS = 5;

type RandomFill = (bytes: Uint8Array) => Uint8Array;
const cryptoFill: RandomFill = (bytes) => globalThis.crypto.getRandomValues(bytes);

/** A fresh Teacher ID. Bytes at or above 252 (7 × 36) are drawn again, so every character is equally likely. */
export function newTeacherId(fill: RandomFill = cryptoFill): string {
  let out = "";
  const limit = Math.floor(256 / ALPHABET.length) * ALPHABET.length;
  while (out.length < TEACHER_ID_LENGTH) {
    for (const b of fill(new Uint8Array(16))) {
      if (b < limit && out.length < TEACHER_ID_LENGTH) out += ALPHABET[b % ALPHABET.length];
    }
  }
  return TEACHER_ID_PREFIX + out;
}

export interface TeacherEntry {
  exists: boolean;
  teacherId: string | null;
  name: string | null;
}

/** The teacher's own `teachers` entry, live. */
export function listenTeacherEntry(
  uid: string,
  onEntry: (entry: TeacherEntry) => void,
  onError: (e: unknown) => void,
): Unsubscribe {
  return onSnapshot(
    doc(db, paths.teacher(uid)),
    (snap: DocumentSnapshot) => {
      const data = snap.exists() ? (snap.data() as Record<string, unknown>) : {};
      onEntry({
        exists: snap.exists(),
        teacherId: typeof data.teacherId === "string" && data.teacherId ? data.teacherId : null,
        name: typeof data.name === "string" ? data.name : null,
      });
    },
    onError,
  );
}

function isRefusal(e: unknown): boolean {
  const code = (e as { code?: unknown })?.code;
  return code === "permission-denied" || code === "firestore/permission-denied";
}

/**
 * Gives the teacher a Teacher ID (with name, e-mail and creation time, merged into the entry); completes with
 * the ID written. An ID refused (held by another teacher) is replaced and tried again, up to five times.
 */
export async function createTeacherId(
  teacher: { uid: string; displayName: string | null | undefined; email: string | null | undefined },
  draw: () => string = () => newTeacherId(),
): Promise<string> {
  let last: unknown;
  for (let attempt = 0; attempt < TEACHER_ID_ATTEMPTS; attempt++) {
    const teacherId = draw();
    try {
      await setDoc(
        doc(db, paths.teacher(teacher.uid)),
        { teacherId, name: teacher.displayName ?? "", email: teacher.email ?? "", createdAt: serverTimestamp() },
        { merge: true },
      );
      return teacherId;
    } catch (e) {
      last = e;
      if (!isRefusal(e)) throw e;
    }
  }
  throw last;
}
