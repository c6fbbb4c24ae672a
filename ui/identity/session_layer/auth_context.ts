// The session layer's context and `useAuth`, the hook every screen reads it through.

import { createContext, useContext } from "react";
import type { User } from "@/backend/sdk/auth";
import type { Role } from "@/data/types";
import type { SessionProfile } from "@/data/accounts/profile_store";
import type { SignUpDetails } from "@/data/accounts/profile_store";

export interface AuthContextValue {
  user: User | null;
  loading: boolean;
  isLinked: boolean;
  userProfileData: SessionProfile | null;
  pendingGoogleUser: User | null;
  showRoleSelectionDialog: boolean;
  refreshUserProfileData: () => Promise<void>;
  signInWithEmailPassword: (email: string, password: string) => Promise<boolean>;
  signUpWithEmailPassword: (
    email: string,
    password: string,
    displayName: string,
    role: Role,
    marketingConsent: boolean,
    details: SignUpDetails,
  ) => Promise<boolean>;
  signInWithGoogle: () => Promise<void>;
  signInWithApple: () => Promise<void>;
  completeGoogleUserSetup: (role: Role, marketingConsent: boolean, details: SignUpDetails) => Promise<void>;
  setShowRoleSelectionDialog: (open: boolean) => void;
  sendPasswordReset: (email: string) => Promise<boolean>;
  signOut: () => Promise<void>;
  deleteUserAccount: () => Promise<void>;
  linkStudentToTeacher: (teacherId: string) => Promise<void>;
  unlinkTeacher: () => Promise<void>;
  unlinkStudentByTeacher: (studentUid: string) => Promise<void>;
}

export const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth must be used within an AuthProvider");
  return value;
}
