"use client";

// The services every page shares, outermost first: appearance, session, engagement kit; inside them the
// page, then the role dialog, the toast viewport and the desktop update banner.

import dynamic from "next/dynamic";
import type { ReactNode } from "react";
import { AppearanceProvider } from "@/ui/frame/appearance/appearance";
import { AuthProvider, useAuth } from "@/ui/identity/session_layer";
import { Toaster } from "@/ui/frame/toast/toaster";
import { ZevOroz } from "@/ui/student/engagement/zev_oroz";

// The role dialog (with its form library) is fetched only when the session layer asks for it, which keeps it
// out of every page's first load.
const RoleSelectionDialog = dynamic(
  () => import("@/ui/identity/role_dialog/role_selection_dialog").then((m) => m.RoleSelectionDialog),
  { ssr: false },
);

function RoleDialogPlace() {
  const { showRoleSelectionDialog } = useAuth();
  return showRoleSelectionDialog ? <RoleSelectionDialog /> : null;
}

// The desktop update banner; it renders nothing outside the desktop shell.
const DesktopUpdater = dynamic(() => import("@/ui/frame/updates/desktop_updater").then((m) => m.DesktopUpdater), {
  ssr: false,
});

export function RootProviders({ children }: { children: ReactNode }) {
  return (
    <AppearanceProvider>
      <AuthProvider>
        <ZevOroz>
          {children}
          <RoleDialogPlace />
          <Toaster />
          <DesktopUpdater />
        </ZevOroz>
      </AuthProvider>
    </AppearanceProvider>
  );
}
