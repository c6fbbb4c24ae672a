"use client";

// The services every page shares, outermost first: appearance, session, engagement kit; inside them the
// page, then the role dialog, the toast viewport and the desktop update banner.
// The session layer, the engagement kit's root, the role dialog and the update banner plug in here.

import type { ReactNode } from "react";
import { AppearanceProvider } from "../appearance/appearance";
import { SignedOutSessionProvider } from "../session/signed_out_provider";
import { Toaster } from "../toast/toaster";

/** The engagement kit's root goes here; until then it passes the page through. */
function EngagementRoot({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

/** The role dialog's place. */
function RoleDialogSlot() {
  return null;
}

/** The desktop update banner's place. */
function UpdateBannerSlot() {
  return null;
}

export function RootProviders({ children }: { children: ReactNode }) {
  return (
    <AppearanceProvider>
      <SignedOutSessionProvider>
        <EngagementRoot>
          {children}
          <RoleDialogSlot />
          <Toaster />
          <UpdateBannerSlot />
        </EngagementRoot>
      </SignedOutSessionProvider>
    </AppearanceProvider>
  );
}
