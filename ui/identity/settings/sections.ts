// The Settings screen's cards, in order: the main column (two thirds on wide windows) and the side column.
// A new card is one more line here; a card that does not apply to the user renders nothing.
import type { ComponentType } from "react";
import { CalendarFeedSettings } from "@/ui/lessons";
import { AppearanceSection } from "./appearance_section";
import { DangerZoneSection } from "./danger_zone_section";
import { LeaderboardSection } from "./leaderboard_section";
import { NavigationSection } from "./navigation_section";
import { NotificationsSection } from "./notifications_section";
import { ProfileSection } from "./profile_section";
import { SoundSection } from "./sound_section";

export interface SettingsSection {
  id: string;
  column: "main" | "side";
  Component: ComponentType;
}

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: "profile", column: "main", Component: ProfileSection },
  { id: "navigation", column: "main", Component: NavigationSection },
  { id: "calendar", column: "main", Component: CalendarFeedSettings },
  { id: "appearance", column: "side", Component: AppearanceSection },
  { id: "sound", column: "side", Component: SoundSection },
  { id: "notifications", column: "side", Component: NotificationsSection },
  { id: "leaderboard", column: "side", Component: LeaderboardSection },
  { id: "danger-zone", column: "side", Component: DangerZoneSection },
];
