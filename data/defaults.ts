// Creation values of every document and the fall-backs readers use for missing fields.
// This is the one place they are written down; the session layer and the screens build documents from here.

import type {
  FeedbackCategory,
  FeedbackStatus,
  NavPlacement,
  NoteType,
  Role,
  SongStatus,
  UserPreferences,
} from "./types";

export const SONG_STATUSES: readonly SongStatus[] = ["To Learn", "Learning", "Priority", "Mastered"];
export const NOTE_TYPES: readonly NoteType[] = ["general", "lesson", "homework"];
export const FEEDBACK_CATEGORIES: readonly FeedbackCategory[] = ["Bug Report", "Feature Request", "General Feedback"];
export const FEEDBACK_STATUSES: readonly FeedbackStatus[] = [
  "New",
  "Under Review",
  "Planned",
  "In Progress",
  "Implemented",
  "Closed",
];
export const DEFAULT_NOTE_LABELS: readonly string[] = ["Homework", "Progress", "Warm Ups", "Lesson Recap", "Technique"];

export const MAX_SONGS_PER_STUDENT = 1000;
export const MAX_NOTES_PER_NOTEBOOK = 1000;
export const MAX_RESOURCES_PER_SUBMITTER = 1000;
export const NOTE_TITLE_MAX = 50;
export const NOTE_CONTENT_MAX = 2000;
export const NOTE_TOPICS_MAX = 500;
export const RESOURCE_TITLE_MAX = 50;
export const RESOURCE_DESCRIPTION_MAX = 500;
export const RESOURCE_LABELS_MAX = 60;
export const AVATAR_MAX_BYTES = 2_097_152;
export const TEACHER_ID_PREFIX = "UVO-TCHR-";
export const DEFAULT_COLOUR_THEME = "orange";
export const UNKNOWN_ACTOR_NAME = "Unknown User";

/** Movable navigation entries placed under "More" for a new profile; every other movable entry is "main". */
const MORE_BY_ROLE: Record<Role, readonly string[]> = {
  teacher: ["/teacher/activity", "/lyrics", "/feedback", "/top-charts", "/teacher/packages", "/profile"],
  student: ["/lyrics", "/top-charts", "/store", "/feedback", "/profile"],
};

export function defaultNavLayout(role: Role): Record<string, NavPlacement> {
  return Object.fromEntries(MORE_BY_ROLE[role].map((href) => [href, "more" as const]));
}

/** The `preferences` map of a new profile. `marketingConsent` is the sign-up choice; none made counts as true. */
export function defaultPreferences(role: Role, marketingConsent?: boolean): UserPreferences {
  const prefs: UserPreferences = {
    theme: DEFAULT_COLOUR_THEME,
    navLayout: defaultNavLayout(role),
    showPageUpdateToasts: true,
    showUvoCoinToasts: false,
    showOnLeaderboard: false,
    showStudentSubmittedResources: false,
    songsViewMode: "board",
    notesViewMode: "grid",
    resourcesViewMode: "grid",
    songsShowFavoritesOnly: false,
    notesShowFavoritesOnly: false,
    resourcesShowFavoritesOnly: false,
    marketingConsent: marketingConsent ?? true,
    featureFlags: { bookingEnabled: true, packagesEnabled: true },
    tours: {},
  };
  if (role === "student") {
    prefs.dashboardWidgetPreferences = { visibility: { rewards: false, activity: false }, order: [] };
  } else {
    prefs.dashboardTeacherWidgetPreferences = { visibility: {}, order: [] };
  }
  return prefs;
}

/** What a reader assumes for a missing preference key. Unlike the creation values, both toast switches count as on. */
const READ_FALLBACKS: Partial<UserPreferences> = { showPageUpdateToasts: true, showUvoCoinToasts: true };

/** Reads one preference, falling back to the reader's default when the key is missing. */
export function readPreference<K extends keyof UserPreferences>(
  prefs: Partial<UserPreferences> | undefined,
  key: K,
  role: Role = "student",
): UserPreferences[K] {
  const value = prefs?.[key];
  if (value !== undefined) return value as UserPreferences[K];
  if (key in READ_FALLBACKS) return READ_FALLBACKS[key] as UserPreferences[K];
  return defaultPreferences(role)[key];
}

/** A per-student feature flag; a missing flag counts as on. */
export function featureEnabled(
  prefs: Partial<UserPreferences> | undefined,
  flag: "bookingEnabled" | "packagesEnabled",
): boolean {
  return prefs?.featureFlags?.[flag] !== false;
}

export interface NewProfileInput {
  role?: Role;
  /** The name given at sign-up. */
  signUpName?: string | null;
  accountDisplayName?: string | null;
  email?: string | null;
  photoURL?: string | null;
  /** Date of birth as midnight UTC of the day entered. */
  birthday?: Date | null;
  guardianEmail?: string | null;
  marketingConsent?: boolean;
}

/** The display name of a new profile: sign-up name, else account name, else e-mail local part, else "User". */
export function initialDisplayName(
  input: Pick<NewProfileInput, "signUpName" | "accountDisplayName" | "email">,
): string {
  const candidates = [input.signUpName, input.accountDisplayName, input.email ? input.email.split("@")[0] : null];
  for (const c of candidates) if (c && c.trim()) return c.trim();
  return "User";
}

/** First and last name: up to the first space, and the rest ("" when there is no space). */
export function splitDisplayName(displayName: string): { firstName: string; lastName: string } {
  const space = displayName.indexOf(" ");
  if (space < 0) return { firstName: displayName, lastName: "" };
  return { firstName: displayName.slice(0, space), lastName: displayName.slice(space + 1) };
}

/**
 * The fields of a new `users/{uid}` document. `serverTime` is the database's server-timestamp sentinel and
 * `toStored` turns a Date into a stored timestamp; both come from the database client so this stays pure.
 */
export function newUserProfile<S, T>(input: NewProfileInput, serverTime: S, toStored: (d: Date) => T) {
  const role: Role = input.role ?? "student";
  const displayName = initialDisplayName(input);
  const doc: Record<string, unknown> = {
    displayName,
    ...splitDisplayName(displayName),
    photoURL: input.photoURL ?? null,
    role,
    createdAt: serverTime,
    lastLoginAt: serverTime,
    termsAcceptedAt: serverTime,
    birthday: input.birthday ? toStored(input.birthday) : null,
    favouriteArtists: "",
    favouriteSongs: "",
    favouriteColour: "",
    goals: [],
    lessonsRemaining: 0,
    lessonCreditHistory: [],
    assignedPackage: null,
    favoriteResourceIds: [],
    insightsHistory: [],
    lyricSearchHistory: [],
    preferences: defaultPreferences(role, input.marketingConsent),
  };
  if (input.email) doc.email = input.email;
  if (input.guardianEmail) doc.guardianConsent = { guardianEmail: input.guardianEmail, consentedAt: serverTime };
  return doc;
}

/** The fields of a new `uvoCoinBalances/{uid}` document. */
export function newCoinBalance<S>(ownerName: string | null | undefined, serverTime: S) {
  return {
    balance: 0,
    breakdown: {} as Record<string, number>,
    unlockedRewards: {} as Record<string, boolean>,
    coinHistory: [] as unknown[],
    ownerName: ownerName && ownerName.trim() ? ownerName : "User",
    updatedAt: serverTime,
  };
}

/** Collection and document paths. */
export const paths = {
  users: "users",
  user: (uid: string) => `users/${uid}`,
  songs: (uid: string) => `users/${uid}/songs`,
  notes: (uid: string) => `users/${uid}/notes`,
  noteLabels: (uid: string) => `users/${uid}/noteLabels`,
  teachers: "teachers",
  teacher: (uid: string) => `teachers/${uid}`,
  links: "studentTeacherLinks",
  link: (studentUid: string) => `studentTeacherLinks/${studentUid}`,
  coinBalances: "uvoCoinBalances",
  coinBalance: (uid: string) => `uvoCoinBalances/${uid}`,
  activityLog: "activityLog",
  resources: "resources",
  feedbackItems: "feedbackItems",
  feedbackComments: (itemId: string) => `feedbackItems/${itemId}/comments`,
  newsItems: "newsItems",
  slots: (teacherUid: string) => `teacherAvailability/${teacherUid}/slots`,
  lessonPackages: "lessonPackages",
  avatar: (uid: string) => `avatars/${uid}/profilePicture`,
  /** A feedback attachment is stored under a generated key ("<epochMillis>-<random>"), never its own name. */
  feedbackAttachment: (uid: string, itemId: string, key: string) => `feedback_attachments/${uid}/${itemId}/${key}`,
} as const;
