// The signed-in student as the Dashboard's student views read it from the session.

import type { UserPreferences } from "@/data/types";

export interface StudentSelf {
  uid: string;
  displayName: string | null | undefined;
  preferences: Partial<UserPreferences> | undefined;
  coins: number | null | undefined;
  coinBreakdown: Record<string, unknown> | null | undefined;
  /** The session is loading (the linked view's rewards spinner). */
  loading: boolean;
  /** The profile has not arrived (the unlinked view's rewards spinner). */
  profileMissing: boolean;
}
