"use client";

// The signed-in viewer as the feedback screens need it.

import { isAdministratorEmail } from "@/data/accounts/administrator";
import { useAuth } from "@/ui/identity";

export function useViewer() {
  const { user, userProfileData, loading } = useAuth();
  const email = user?.email ?? (typeof userProfileData?.email === "string" ? userProfileData.email : null);
  return {
    user,
    profile: userProfileData,
    loading,
    isAdmin: isAdministratorEmail(email),
    /** Confirmation toasts of ordinary saves are shown unless the user switched them off. */
    showSaveToasts: userProfileData?.preferences?.showPageUpdateToasts !== false,
  };
}
