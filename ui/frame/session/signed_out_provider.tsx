"use client";

// A session provider that follows the authentication state alone: a signed-in account is shown without a
// profile. The session layer replaces it with the full one.

import { useEffect, useMemo, useState, type ReactNode } from "react";
import { onAuthStateChanged, signOut as sdkSignOut, type User } from "@/backend/sdk/auth";
import { auth } from "../backend/auth";
import { SessionContext, type Session } from "./session_context";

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
