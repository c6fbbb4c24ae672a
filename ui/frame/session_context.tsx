"use client";

// What the frame needs to know about the session: the account, the profile in memory, whether loading is
// still going on, the link state and sign-out. The session layer (AuthProvider) provides it through
// `SessionContext`, so the frame depends on nothing else of that layer.

import { createContext, useContext } from "react";
import type { User } from "@/backend/sdk/auth";
import type { SessionProfile } from "@/data/accounts/profile_store";

export type { SessionProfile };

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
