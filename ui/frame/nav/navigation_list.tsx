"use client";

// The sidebar's navigation for the signed-in user: the main list, then the collapsible "More" section.

import Link from "next/link";
import { usePathname } from "next/navigation";
import { Collapsible, Tooltip } from "radix-ui";
import { ChevronDown, Ellipsis } from "lucide-react";
import { useMemo, useState } from "react";
import { settings } from "@/data/config";
import { cn } from "@/ui/components/cn";
import { Spinner } from "@/ui/components/spinner";
import { useSession } from "../session_context";
import { arrangeNavigation, isNavEntryActive } from "./nav_filter";
import { navigationTable, type NavEntry } from "./nav_table";

export function isAdministrator(email: unknown): boolean {
  return typeof email === "string" && settings.adminEmail !== "" && email === settings.adminEmail;
}

function EntryLink({
  entry,
  active,
  collapsed,
  onNavigate,
}: {
  entry: NavEntry;
  active: boolean;
  collapsed: boolean;
  onNavigate: () => void;
}) {
  const Icon = entry.icon;
  const className = cn(
    "flex h-8 items-center gap-2 overflow-hidden rounded-md px-2 text-sm outline-none hover:bg-sidebar-accent hover:text-sidebar-accent-foreground focus-visible:ring-2 focus-visible:ring-sidebar-ring",
    active && "bg-sidebar-accent font-medium text-sidebar-accent-foreground",
    collapsed && "w-8 justify-center px-0",
  );
  const content = (
    <>
      <Icon className="h-4 w-4 shrink-0" aria-hidden />
      {collapsed ? <span className="sr-only">{entry.label}</span> : <span className="truncate">{entry.label}</span>}
    </>
  );
  const link = entry.isExternal ? (
    <a href={entry.href} target="_blank" rel="noopener noreferrer" className={className} onClick={onNavigate}>
      {content}
    </a>
  ) : (
    <Link
      href={entry.href}
      className={className}
      onClick={onNavigate}
      aria-current={active ? "page" : undefined}
      data-active={active}
    >
      {content}
    </Link>
  );
  if (!collapsed) return link;
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>{link}</Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content side="right" className="z-50 rounded-md bg-foreground px-2 py-1 text-xs text-background">
          {entry.label}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}

function EntryList({
  entries,
  pathname,
  collapsed,
  onNavigate,
}: {
  entries: NavEntry[];
  pathname: string;
  collapsed: boolean;
  onNavigate: () => void;
}) {
  return (
    <ul className="flex flex-col gap-1">
      {entries.map((entry) => (
        <li key={entry.href} data-tour-id={`nav-${entry.href}`}>
          <EntryLink
            entry={entry}
            active={isNavEntryActive(entry, pathname)}
            collapsed={collapsed}
            onNavigate={onNavigate}
          />
        </li>
      ))}
    </ul>
  );
}

/** The navigation of the signed-in user; `onNavigate` runs on every click of an entry. */
export function NavigationList({ onNavigate, collapsed = false }: { onNavigate: () => void; collapsed?: boolean }) {
  const { userProfileData, isLinked, loading } = useSession();
  const pathname = usePathname() ?? "/";
  const [moreOpen, setMoreOpen] = useState(false);
  // Once the first load has finished the list never goes back to the spinner.
  const [loadedOnce, setLoadedOnce] = useState(false);
  if (!loading && !loadedOnce) setLoadedOnce(true);

  const { main, more } = useMemo(
    () =>
      arrangeNavigation(
        navigationTable(settings.websiteUrl),
        {
          role: userProfileData?.role,
          isAdmin: isAdministrator(userProfileData?.email),
          isLinked,
          navLayout: userProfileData?.preferences?.navLayout,
        },
        settings.websiteUrl,
      ),
    [userProfileData, isLinked],
  );

  if (!loadedOnce && loading) {
    return (
      <div className="flex justify-center py-4">
        <Spinner className="h-5 w-5" />
      </div>
    );
  }

  return (
    <Tooltip.Provider delayDuration={0}>
      <nav aria-label="Main" className="flex flex-col gap-2 py-2">
        <EntryList entries={main} pathname={pathname} collapsed={collapsed} onNavigate={onNavigate} />
        {more.length > 0 ? (
          <Collapsible.Root open={moreOpen} onOpenChange={setMoreOpen}>
            <Collapsible.Trigger
              className={cn(
                "flex h-8 w-full items-center gap-2 rounded-md px-2 text-sm hover:bg-sidebar-accent hover:text-sidebar-accent-foreground",
                collapsed && "w-8 justify-center px-0",
              )}
            >
              <Ellipsis className="h-4 w-4 shrink-0" aria-hidden />
              {collapsed ? <span className="sr-only">More</span> : <span className="flex-1 text-left">More</span>}
              {collapsed ? null : (
                <ChevronDown className={cn("h-4 w-4 transition-transform", moreOpen && "rotate-180")} aria-hidden />
              )}
            </Collapsible.Trigger>
            <Collapsible.Content className="pt-1">
              <EntryList entries={more} pathname={pathname} collapsed={collapsed} onNavigate={onNavigate} />
            </Collapsible.Content>
          </Collapsible.Root>
        ) : null}
      </nav>
    </Tooltip.Provider>
  );
}
