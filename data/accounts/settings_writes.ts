// The Settings screen's writes to the signed-in user's own documents, file and account.
import { updateProfile, type User } from "@/backend/sdk/auth";
import { doc, updateDoc } from "@/backend/sdk/firestore";
import { getDownloadURL, ref, uploadBytes } from "@/backend/sdk/storage";
import { db } from "../backend/db";
import { storage } from "../backend/storage";
import { paths } from "../defaults";

/** Writes one key of `preferences` by field path, leaving every other preference as it is. */
export async function savePreference(uid: string, key: string, value: unknown): Promise<void> {
  await updateDoc(doc(db, paths.user(uid)), { ["preferences." + key]: value });
}

/** The storage path of a user's profile picture. */
export const avatarPath = (uid: string) => `avatars/${uid}/profilePicture`;

/**
 * Saves the full name and, when a file is given, the new picture: uploads it (replacing the old one), then sets
 * the account's name and picture and the profile's `displayName` and `photoURL`. A failed upload changes nothing.
 * Completes with the picture address now in use.
 */
export async function saveProfileCard(
  user: User,
  fullName: string,
  file: File | null,
  currentPhotoURL: string | null,
): Promise<string | null> {
  const name = fullName.trim();
  let photoURL = currentPhotoURL;
  if (file) {
    const r = ref(storage, avatarPath(user.uid));
    await uploadBytes(r, file, { contentType: file.type });
    photoURL = await getDownloadURL(r);
  }
  await updateProfile(user, photoURL ? { displayName: name, photoURL } : { displayName: name });
  await updateDoc(doc(db, paths.user(user.uid)), { displayName: name, photoURL: photoURL ?? null });
  return photoURL;
}
