"use client";

// The services every page shares, outermost first: appearance, session, engagement kit; inside them the
// page, then the role dialog, the toast viewport and the desktop update banner.
// The engagement kit's root and the update banner plug in here.

import type { ReactNode } from "react";
import { AppearanceProvider } from "../appearance/appearance";
import { AuthProvider } from "@/ui/identity/session";
import { RoleSelectionDialog } from "@/ui/identity/role_dialog/role_selection_dialog";
import { Toaster } from "../toast/toaster";

/** The engagement kit's root goes here; until then it passes the page through. */
function EngagementRoot({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

/** The desktop update banner's place. */
function UpdateBannerSlot() {
  return null;
}

export function RootProviders({ children }: { children: ReactNode }) {
  return (
    <AppearanceProvider>
      <AuthProvider>
        <EngagementRoot>
          {children}
          <RoleSelectionDialog />
          <Toaster />
          <UpdateBannerSlot />
        </EngagementRoot>
      </AuthProvider>
    </AppearanceProvider>
  );
}
