"use client";

// What the frame needs to know about the session: the account, the profile in memory, whether loading is
// still going on, the link state and sign-out. The session layer provides this through `SessionContext`;
// until it is mounted, `SignedOutSessionProvider` follows the authentication state alone.

import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { onAuthStateChanged, signOut as sdkSignOut, type User } from "@/backend/sdk/auth";
import type { UserProfile } from "@/data/types";
import { auth } from "../backend/auth";

export type SessionProfile = Partial<UserProfile> & Record<string, unknown>;

export interface Session {
  user: User | null;
  userProfileData: SessionProfile | null;
  /** True until the first authentication state is known, and while an account operation runs. */
  loading: boolean;
  isLinked: boolean;
  signOut: () => Promise<void>;
}

const initial: Session = { user: null, userProfileData: null, loading: true, isLinked: false, signOut: async () => {} };

export const SessionContext = createContext<Session>(initial);

export function useSession(): Session {
  return useContext(SessionContext);
}

/** Follows the authentication state; a signed-in account is shown without a profile until the session layer loads one. */
export function SignedOutSessionProvider({ children }: { children: ReactNode }) {
  const [user, setUser] = useState<User | null>(null);
  const [loading, setLoading] = useState(true);

  useEffect(
    () =>
      onAuthStateChanged(auth, (next) => {
        setUser(next);
        setLoading(false);
      }),
    [],
  );

  const value = useMemo<Session>(
    () => ({ user, userProfileData: null, loading, isLinked: false, signOut: () => sdkSignOut(auth) }),
    [user, loading],
  );
  return <SessionContext.Provider value={value}>{children}</SessionContext.Provider>;
}
