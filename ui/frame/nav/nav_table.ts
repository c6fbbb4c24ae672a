// The navigation table: every screen the sidebar can show, in the order of the main list.

import type { LucideIcon } from "lucide-react";
import {
  Award,
  BookOpen,
  CalendarCheck,
  ChartLine,
  ExternalLink,
  House,
  Info,
  Library,
  ListChecks,
  ListOrdered,
  MessageSquare,
  Music,
  Newspaper,
  Package,
  Settings,
  ShieldCheck,
  User,
  Users,
} from "lucide-react";
import type { Role } from "@/data/types";

export interface NavEntry {
  href: string;
  label: string;
  icon: LucideIcon;
  /** Active for every path that starts with `href`. */
  matchStartsWith: boolean;
  /** Shown only to users whose profile role is listed. */
  roles?: Role[];
  /** Shown to teachers always and to students only while linked. */
  requiresLink?: boolean;
  adminOnly?: boolean;
  /** The user may place the entry in the main list or under "More". */
  isMovable: boolean;
  /** An outside address, opened in a new window. */
  isExternal?: boolean;
}

export function navigationTable(websiteUrl: string): NavEntry[] {
  return [
    { href: "/dashboard", label: "Dashboard", icon: House, matchStartsWith: true, isMovable: false },
    {
      href: "/teacher/students",
      label: "Students",
      icon: Users,
      matchStartsWith: true,
      roles: ["teacher"],
      isMovable: true,
    },
    {
      href: "/teacher/planner",
      label: "Planner",
      icon: ListChecks,
      matchStartsWith: true,
      roles: ["teacher"],
      isMovable: true,
    },
    { href: "/songs", label: "My Songs", icon: Music, matchStartsWith: true, roles: ["student"], isMovable: true },
    { href: "/notes", label: "My Notes", icon: BookOpen, matchStartsWith: true, roles: ["student"], isMovable: true },
    { href: "/resources", label: "Resources", icon: Library, matchStartsWith: true, isMovable: true },
    {
      href: "/booking",
      label: "Booking",
      icon: CalendarCheck,
      matchStartsWith: true,
      requiresLink: true,
      isMovable: true,
    },
    {
      href: "/teacher/news",
      label: "Manage News",
      icon: Newspaper,
      matchStartsWith: true,
      roles: ["teacher"],
      isMovable: true,
    },
    {
      href: "/teacher/packages",
      label: "Packages",
      icon: Package,
      matchStartsWith: true,
      roles: ["teacher"],
      isMovable: true,
    },
    { href: "/lyrics", label: "AI Lyric Tool", icon: Info, matchStartsWith: true, isMovable: true },
    {
      href: "/teacher/activity",
      label: "Activity Log",
      icon: ListOrdered,
      matchStartsWith: true,
      roles: ["teacher"],
      isMovable: true,
    },
    { href: "/profile", label: "My Profile", icon: User, matchStartsWith: true, isMovable: true },
    {
      href: "/store",
      label: "Achievements & Rewards",
      icon: Award,
      matchStartsWith: true,
      roles: ["student"],
      isMovable: true,
    },
    {
      href: "/top-charts",
      label: "Top Charts",
      icon: ChartLine,
      matchStartsWith: true,
      requiresLink: true,
      isMovable: true,
    },
    { href: "/feedback", label: "Provide Feedback", icon: MessageSquare, matchStartsWith: true, isMovable: true },
    {
      href: "/admin/activity",
      label: "Admin Activity",
      icon: ShieldCheck,
      matchStartsWith: true,
      adminOnly: true,
      isMovable: false,
    },
    { href: "/settings", label: "Settings", icon: Settings, matchStartsWith: true, isMovable: false },
    {
      href: websiteUrl,
      label: "Website",
      icon: ExternalLink,
      matchStartsWith: false,
      isMovable: false,
      isExternal: true,
    },
  ];
}
