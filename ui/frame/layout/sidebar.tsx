"use client";

// The collapsible sidebar: 16rem expanded, 3rem collapsed to icons, an 18rem sheet on narrow windows.

import Link from "next/link";
import { Dialog, Tooltip, VisuallyHidden } from "radix-ui";
import { HeartHandshake, MessageSquareWarning } from "lucide-react";
import type { ReactNode } from "react";
import { settings } from "@/data/config";
import { cn } from "@/ui/components/cn";
import { UvoMark } from "@/ui/components/uvo_mark";
import { NavigationList } from "../nav/navigation_list";
import { useSidebar } from "./sidebar_state";

function SidebarHead({ collapsed, onNavigate }: { collapsed: boolean; onNavigate: () => void }) {
  return (
    <Link
      href="/dashboard"
      onClick={onNavigate}
      className="flex h-16 items-center gap-2 px-3 font-headline text-lg font-semibold"
    >
      <UvoMark className="h-7 w-7 shrink-0" />
      {collapsed ? null : <span>Uvo Studio</span>}
    </Link>
  );
}

function IconLink({
  href,
  label,
  tooltip,
  external,
  children,
}: {
  href: string;
  label: string;
  tooltip: string;
  external?: boolean;
  children: ReactNode;
}) {
  const className =
    "flex h-8 w-8 items-center justify-center rounded-md hover:bg-sidebar-accent hover:text-sidebar-accent-foreground";
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>
        {external ? (
          <a href={href} target="_blank" rel="noopener noreferrer" aria-label={label} className={className}>
            {children}
          </a>
        ) : (
          <Link href={href} aria-label={label} className={className}>
            {children}
          </Link>
        )}
      </Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content side="right" className="z-50 rounded-md bg-foreground px-2 py-1 text-xs text-background">
          {tooltip}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}

function SidebarFoot({ collapsed, onNavigate }: { collapsed: boolean; onNavigate: () => void }) {
  if (collapsed) {
    return (
      <div className="flex flex-col items-center gap-2 p-2">
        <IconLink href="/feedback" label="Report Feedback (Beta)" tooltip="Report Feedback">
          <MessageSquareWarning className="h-4 w-4" />
        </IconLink>
        <IconLink href={settings.supportUrl} label="Support the developer" tooltip="Support the developer" external>
          <HeartHandshake className="h-4 w-4" />
        </IconLink>
      </div>
    );
  }
  return (
    <div className="space-y-2 p-3 text-xs text-muted-foreground">
      <p>
        This is a Beta version for user testing. Bugs may appear. Please{" "}
        <Link href="/feedback" onClick={onNavigate} className="text-primary underline underline-offset-2">
          report them here
        </Link>
        .
      </p>
      <p className="truncate">Made by the Uvo Studio team.</p>
      <a
        href={settings.supportUrl}
        target="_blank"
        rel="noopener noreferrer"
        className="text-primary underline underline-offset-2"
      >
        To support click here
      </a>
    </div>
  );
}

function SidebarBody({ collapsed, onNavigate }: { collapsed: boolean; onNavigate: () => void }) {
  return (
    <div className="flex h-full flex-col">
      <SidebarHead collapsed={collapsed} onNavigate={onNavigate} />
      <div className="flex-1 overflow-y-auto overflow-x-hidden px-2">
        <NavigationList collapsed={collapsed} onNavigate={onNavigate} />
      </div>
      <SidebarFoot collapsed={collapsed} onNavigate={onNavigate} />
    </div>
  );
}

export function Sidebar() {
  const { isMobile, open, openMobile, setOpenMobile } = useSidebar();
  const closeMobile = () => setOpenMobile(false);

  if (isMobile) {
    return (
      <Dialog.Root open={openMobile} onOpenChange={setOpenMobile}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/80" />
          <Dialog.Content
            data-sidebar="sheet"
            className="fixed inset-y-0 left-0 z-50 w-[18rem] bg-sidebar text-sidebar-foreground shadow-lg"
          >
            <VisuallyHidden.Root>
              <Dialog.Title>Sidebar</Dialog.Title>
              <Dialog.Description>Displays the mobile sidebar.</Dialog.Description>
            </VisuallyHidden.Root>
            <SidebarBody collapsed={false} onNavigate={closeMobile} />
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    );
  }

  const collapsed = !open;
  return (
    <Tooltip.Provider delayDuration={0}>
      <aside
        data-state={collapsed ? "collapsed" : "expanded"}
        data-collapsible={collapsed ? "icon" : ""}
        className={cn(
          "sticky top-0 hidden h-screen shrink-0 border-r border-sidebar-border bg-sidebar text-sidebar-foreground transition-[width] duration-200 md:block",
          collapsed ? "w-[3rem]" : "w-[16rem]",
        )}
      >
        <SidebarBody collapsed={collapsed} onNavigate={closeMobile} />
      </aside>
    </Tooltip.Provider>
  );
}
