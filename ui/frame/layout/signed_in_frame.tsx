"use client";

// The frame around every signed-in screen: route guard, sidebar, sticky header and the scrolling main area.

import { useRouter } from "next/navigation";
import { useEffect, type ReactNode } from "react";
import { FullScreenSpinner } from "@/ui/components/spinner";
import { useSession } from "../session_context";
import { FrameHeader } from "./header";
import { Sidebar } from "./sidebar";
import { SidebarProvider } from "./sidebar_state";

export function SignedInFrame({ children }: { children: ReactNode }) {
  const { user, loading } = useSession();
  const router = useRouter();
  const signedOut = !loading && !user;

  useEffect(() => {
    if (signedOut) router.replace("/auth/login");
  }, [signedOut, router]);

  if (loading) return <FullScreenSpinner />;
  if (!user) return null;

  return (
    <SidebarProvider>
      <div className="flex min-h-screen w-full">
        <Sidebar />
        <div className="flex min-w-0 flex-1 flex-col">
          <FrameHeader />
          <main className="flex-1 overflow-y-auto p-4 md:p-6">{children}</main>
        </div>
      </div>
    </SidebarProvider>
  );
}
