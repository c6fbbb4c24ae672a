"use client";

import { Menu, PanelLeft } from "lucide-react";
import { Button } from "@/ui/components/button";
import { useSidebar } from "./sidebar_state";
import { UserMenu } from "./user_menu";

export function FrameHeader() {
  const { isMobile, toggleSidebar } = useSidebar();
  return (
    <header className="sticky top-0 z-30 flex h-16 shrink-0 items-center justify-between gap-2 border-b bg-background/95 px-4 backdrop-blur">
      <Button variant="ghost" size="icon" aria-label="Toggle sidebar" onClick={toggleSidebar} data-sidebar="trigger">
        {isMobile ? <Menu /> : <PanelLeft />}
      </Button>
      <UserMenu />
    </header>
  );
}
