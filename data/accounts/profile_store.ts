// Loading, creating and refreshing the profile in memory: `users/{uid}` merged with `uvoCoinBalances/{uid}`.

import type { User } from "@/backend/sdk/auth";
import {
  Timestamp,
  doc,
  getDoc,
  serverTimestamp,
  setDoc,
  updateDoc,
  type DocumentData,
  type Firestore,
} from "@/backend/sdk/firestore";
import { initialDisplayName, newCoinBalance, newUserProfile, paths, splitDisplayName } from "@/data/defaults";
import type { Role, UserProfile } from "@/data/types";

/** The profile in memory: the stored `users/{uid}` fields, the coin-balance fields and whatever else was stored. */
export type SessionProfile = Partial<UserProfile> & Record<string, unknown>;

/** What a sign-up form or the role dialog adds to a new account. */
export interface SignUpDetails {
  /** The date of birth; stored as midnight UTC of its (UTC) day. */
  birthDate?: Date | null;
  guardianEmail?: string | null;
}

export interface ProfileInput {
  displayName?: string | null;
  role?: Role;
  marketingConsent?: boolean;
  details?: SignUpDetails;
  /** False: a missing profile is not made (loadProfile answers null and writes nothing). Default true. */
  createMissing?: boolean;
}

/** Midnight UTC of the UTC day of `d`. */
export function utcMidnight(d: Date): Date {
  return new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate()));
}

/** The profile in memory: the stored profile plus the four coin-balance fields. */
export function mergeCoinBalance(profile: DocumentData, balance: DocumentData): SessionProfile {
  return {
    ...profile,
    uvoCoins: balance.balance,
    uvoCoinBreakdown: balance.breakdown,
    unlockedRewards: balance.unlockedRewards,
    coinHistory: balance.coinHistory ?? [],
  };
}

/** The changes a sign-in makes to an existing profile (the server-time `lastLoginAt` is added by the caller). */
export function signInChanges(stored: DocumentData, user: Pick<User, "email" | "photoURL">, name: string, role?: Role) {
  const changes: Record<string, unknown> = { photoURL: user.photoURL ?? null };
  if (user.email) changes.email = user.email;
  if (role !== undefined) changes.role = role;
  const names: Record<string, string> = { displayName: name, ...splitDisplayName(name) };
  for (const [key, value] of Object.entries(names)) if (stored[key] !== value) changes[key] = value;
  return changes;
}

async function ensureCoinBalance(db: Firestore, uid: string, ownerName: string): Promise<DocumentData> {
  const ref = doc(db, paths.coinBalance(uid));
  const snap = await getDoc(ref);
  if (snap.exists()) return snap.data();
  await setDoc(ref, newCoinBalance(ownerName, serverTimestamp()));
  return (await getDoc(ref)).data() ?? newCoinBalance(ownerName, Timestamp.now());
}

/**
 * Loads the profile of `user`, creating `users/{uid}` (and for a teacher `teachers/{uid}`) with every default
 * when it does not exist, and `uvoCoinBalances/{uid}` when that is missing. `input` carries a sign-up's choices;
 * with `createMissing` false a missing profile gives null and nothing is written.
 */
export async function loadProfile(db: Firestore, user: User, input: ProfileInput = {}): Promise<SessionProfile | null> {
  const profileRef = doc(db, paths.user(user.uid));
  const balanceRef = doc(db, paths.coinBalance(user.uid));
  const [profileSnap, balanceSnap] = await Promise.all([getDoc(profileRef), getDoc(balanceRef)]);
  if (!profileSnap.exists() && input.createMissing === false) return null;
  const name = initialDisplayName({
    signUpName: input.displayName,
    accountDisplayName: user.displayName,
    email: user.email,
  });

  let profile: DocumentData;
  if (profileSnap.exists()) {
    const stored = profileSnap.data();
    const changes = signInChanges(stored, user, name, input.role);
    await updateDoc(profileRef, { ...changes, lastLoginAt: serverTimestamp() });
    profile = { ...stored, ...changes, lastLoginAt: Timestamp.now() };
  } else {
    const role: Role = input.role ?? "student";
    const created = newUserProfile(
      {
        role,
        signUpName: name,
        email: user.email,
        photoURL: user.photoURL,
        birthday: input.details?.birthDate ? utcMidnight(input.details.birthDate) : null,
        guardianEmail: input.details?.guardianEmail || null,
        marketingConsent: input.marketingConsent,
      },
      serverTimestamp(),
      (d: Date) => Timestamp.fromDate(d),
    );
    await setDoc(profileRef, created);
    if (role === "teacher") {
      await setDoc(
        doc(db, paths.teacher(user.uid)),
        { email: user.email ?? null, name, createdAt: serverTimestamp() },
        { merge: true },
      );
    }
    // Read back so the profile in memory holds the stored times rather than write sentinels.
    profile = (await getDoc(profileRef)).data() ?? created;
  }

  const balance = balanceSnap.exists() ? balanceSnap.data() : await ensureCoinBalance(db, user.uid, name);
  return mergeCoinBalance(profile, balance);
}

/**
 * Reloads the profile of `user`: null (with a warning) when `users/{uid}` is missing, which is never created
 * here; a missing coin balance is created first. Account fields win over the stored ones where the account has them.
 */
export async function refreshProfile(db: Firestore, user: User): Promise<SessionProfile | null> {
  const [profileSnap, balanceSnap] = await Promise.all([
    getDoc(doc(db, paths.user(user.uid))),
    getDoc(doc(db, paths.coinBalance(user.uid))),
  ]);
  if (!profileSnap.exists()) {
    console.warn("User document for " + user.uid + " not found during refresh.");
    return null;
  }
  const stored = profileSnap.data();
  const balance = balanceSnap.exists()
    ? balanceSnap.data()
    : await ensureCoinBalance(db, user.uid, stored.displayName || user.displayName || "User");
  return {
    ...mergeCoinBalance(stored, balance),
    photoURL: user.photoURL || stored.photoURL,
    displayName: user.displayName || stored.displayName,
    email: user.email || stored.email,
  };
}
