// Which navigation entries a signed-in user sees, and where: the main list and the "More" section.

import type { NavPlacement, Role } from "@/data/types";
import type { NavEntry } from "./nav_table";

export interface NavViewer {
  /** The profile's role; undefined for a profile without one. */
  role?: Role | string | null;
  isAdmin: boolean;
  isLinked: boolean;
  navLayout?: Record<string, NavPlacement | string> | null;
}

export interface NavSections {
  main: NavEntry[];
  more: NavEntry[];
}

function isVisible(entry: NavEntry, viewer: NavViewer): boolean {
  if (entry.adminOnly && !viewer.isAdmin) return false;
  if (entry.roles && !(viewer.role && (entry.roles as string[]).includes(viewer.role))) return false;
  if (entry.requiresLink) {
    const allowed = viewer.role === "teacher" || (viewer.role === "student" && viewer.isLinked);
    if (!allowed) return false;
  }
  return true;
}

/** Filters the table for `viewer` and splits it into the main list and the ordered "More" list. */
export function arrangeNavigation(table: NavEntry[], viewer: NavViewer, websiteUrl: string): NavSections {
  const kept = table.filter((e) => isVisible(e, viewer));
  const main: NavEntry[] = [];
  const more: NavEntry[] = [];
  for (const entry of kept) {
    if (entry.href === "/dashboard") main.unshift(entry);
    else if (!entry.isMovable) more.push(entry);
    else if (viewer.navLayout?.[entry.href] === "more") more.push(entry);
    else main.push(entry);
  }
  const tail = ["/admin/activity", "/settings", websiteUrl, "/feedback"];
  const rank = (e: NavEntry) => tail.indexOf(e.href);
  more.sort((a, b) => {
    const ra = rank(a);
    const rb = rank(b);
    if (ra < 0 && rb < 0) return a.label.localeCompare(b.label);
    if (ra < 0) return -1;
    if (rb < 0) return 1;
    return ra - rb;
  });
  return { main, more };
}

/** Whether the entry is highlighted on `pathname`. */
export function isNavEntryActive(entry: NavEntry, pathname: string): boolean {
  if (entry.isExternal) return false;
  const path = pathname.length > 1 ? pathname.replace(/\/+$/, "") : pathname;
  if (entry.href === "/dashboard") return path === "/dashboard";
  return entry.matchStartsWith ? path.startsWith(entry.href) : path === entry.href;
}
