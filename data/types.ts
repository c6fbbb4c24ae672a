// Document shapes of every backend collection, as the screens read and write them.
// Field names are the stored ones; optional fields are absent (not null) when they do not apply.

/** A stored point in time as the database client hands it back (structurally the SDK's Timestamp). */
export interface TimestampValue {
  readonly seconds: number;
  readonly nanoseconds: number;
  toDate(): Date;
  toMillis(): number;
}

export type Role = "student" | "teacher";
export type NavPlacement = "main" | "more";

export interface Goal {
  id: string;
  title: string;
  content: string;
  createdAt: TimestampValue;
  updatedAt: TimestampValue;
  isArchived: boolean;
}

export interface CreditEntry {
  id: string;
  date: TimestampValue;
  description: string;
  amountChange: number;
  actorName: string;
}

export type InsightTimeRange = "week" | "2-weeks" | "month";

export interface InsightEntry {
  id: string;
  generatedAt: TimestampValue;
  perspective: Role;
  timeRange: InsightTimeRange;
  customPrompt: string;
  insight: string;
}

export interface LyricSearchEntry {
  songTitle: string;
  artistName: string;
  lyrics: string;
  searchedAt: TimestampValue;
}

export interface AssignedPackage {
  packageId: string;
  packageName: string;
  category: string;
  lessonDuration: number;
  lessonsPerMonth: number;
  costPerLesson: number;
  assignedAt: TimestampValue;
}

export interface FeatureFlags {
  bookingEnabled?: boolean;
  packagesEnabled?: boolean;
}

export interface DashboardWidgetPreferences {
  visibility: Record<string, boolean>;
  order: string[];
}

export type SongsViewMode = "board" | "table";
export type GridOrTable = "grid" | "table";

export interface UserPreferences {
  theme: string;
  navLayout: Record<string, NavPlacement>;
  showPageUpdateToasts: boolean;
  showUvoCoinToasts: boolean;
  showOnLeaderboard: boolean;
  showStudentSubmittedResources: boolean;
  songsViewMode: SongsViewMode;
  notesViewMode: GridOrTable;
  resourcesViewMode: GridOrTable;
  songsShowFavoritesOnly: boolean;
  notesShowFavoritesOnly: boolean;
  resourcesShowFavoritesOnly: boolean;
  marketingConsent: boolean;
  featureFlags: FeatureFlags;
  tours: Record<string, unknown>;
  /** Students only. */
  dashboardWidgetPreferences?: DashboardWidgetPreferences;
  /** Teachers only. */
  dashboardTeacherWidgetPreferences?: DashboardWidgetPreferences;
}

export interface GuardianConsent {
  guardianEmail: string;
  consentedAt: TimestampValue;
}

/** `users/{uid}` */
export interface UserProfile {
  email?: string;
  displayName: string;
  firstName: string;
  lastName: string;
  photoURL: string | null;
  role: Role;
  createdAt: TimestampValue;
  lastLoginAt: TimestampValue;
  termsAcceptedAt: TimestampValue;
  birthday: TimestampValue | null;
  guardianConsent?: GuardianConsent;
  favouriteArtists: string;
  favouriteSongs: string;
  favouriteColour: string;
  goals: Goal[];
  lessonsRemaining: number;
  lessonCreditHistory: CreditEntry[];
  assignedPackage: AssignedPackage | null;
  favoriteResourceIds: string[];
  insightsHistory: InsightEntry[];
  lyricSearchHistory: LyricSearchEntry[];
  /** Partial: readers fall back to the creation defaults for missing keys. */
  preferences: Partial<UserPreferences>;
  /** Read (never written) by Top Charts; kept in step with the coin balance by the server. */
  uvoCoins?: number;
  uvoCoinBreakdown?: Record<string, number>;
}

/** `teachers/{uid}` */
export interface TeacherDirectoryEntry {
  name: string;
  email: string | null;
  createdAt: TimestampValue;
  teacherId?: string;
}

/** `studentTeacherLinks/{studentUid}` */
export interface StudentTeacherLink {
  studentUid: string;
  teacherUid: string;
  studentName?: string;
  studentEmail?: string;
  linkedAt: TimestampValue;
}

export interface CoinEntry {
  id: string;
  date: TimestampValue;
  description: string;
  amountChange: number;
}

/** `uvoCoinBalances/{uid}` */
export interface CoinBalance {
  balance: number;
  breakdown: Record<string, number>;
  unlockedRewards: Record<string, boolean>;
  coinHistory: CoinEntry[];
  ownerName: string;
  updatedAt: TimestampValue;
}

export type ActivityDetails = Record<string, unknown>;

/** `activityLog/{entryId}` */
export interface ActivityLogEntry {
  actorUid: string;
  actorName: string;
  actionType: string;
  /** Absent on an entry read back before the server stamped it. */
  timestamp?: TimestampValue | null;
  details: ActivityDetails;
  targetStudentUid?: string;
  targetTeacherUid?: string;
  targetResourceId?: string;
  targetFeedbackId?: string;
}

export type SongStatus = "To Learn" | "Learning" | "Priority" | "Mastered";

/** `users/{uid}/songs/{songId}` */
export interface Song {
  title: string;
  artist: string;
  status: SongStatus;
  score: number | null;
  notes: string;
  lyrics: string;
  albumArtUrl: string;
  associatedResources: string[];
  isStarred?: boolean;
  createdAt: TimestampValue;
  updatedAt: TimestampValue;
}

export type NoteType = "general" | "lesson" | "homework";

export interface HomeworkItem {
  id: string;
  text: string;
  completed: boolean;
}

/** `users/{uid}/notes/{noteId}`; notes of type "goal" may exist and are never listed. */
export interface Note {
  title: string;
  content: string;
  type: NoteType | "goal";
  labels: string[];
  isPrivate: boolean;
  authorUid: string;
  authorName: string;
  studentUid: string;
  isArchived: boolean;
  isStarred?: boolean;
  date?: TimestampValue | null;
  topicsCovered?: string[];
  homeworkItems?: HomeworkItem[];
  createdAt: TimestampValue;
  updatedAt: TimestampValue;
}

/** `users/{uid}/noteLabels/{labelId}` */
export interface NoteLabel {
  name: string;
}

export type ResourceType = "link" | "youtube_video" | "file_upload";
export type ResourceStatus = "approved" | "pending" | "rejected";

/** `resources/{resourceId}` */
export interface Resource {
  title: string;
  description: string;
  labels: string[];
  type: ResourceType;
  url: string | null;
  filePath?: string | null;
  storagePath?: string | null;
  fileName?: string | null;
  originalFileType?: string | null;
  status: ResourceStatus;
  isPrivate: boolean;
  isArchived: boolean;
  submittedByUid: string;
  submittedByName: string;
  submitterRole: Role;
  approvedByUid?: string;
  approvedByName?: string;
  approvedAt?: TimestampValue;
  submittedAt: TimestampValue;
  createdAt: TimestampValue;
  updatedAt: TimestampValue;
}

export type FeedbackCategory = "Bug Report" | "Feature Request" | "General Feedback";
export type FeedbackStatus = "New" | "Under Review" | "Planned" | "In Progress" | "Implemented" | "Closed";

export interface FeedbackAttachment {
  url: string;
  name: string;
  type: string;
  storagePath: string;
}

/** `feedbackItems/{itemId}` */
export interface FeedbackItem {
  title: string;
  category: FeedbackCategory;
  description: string;
  isAnonymous: boolean;
  submitterUid: string;
  submitterName: string;
  actualSubmitterName: string;
  actualSubmitterEmail: string;
  status: FeedbackStatus;
  upvotes: string[];
  upvoteCount: number;
  commentCount: number;
  attachments: FeedbackAttachment[];
  createdAt: TimestampValue;
  updatedAt: TimestampValue;
}

/** `feedbackItems/{itemId}/comments/{commentId}` */
export interface FeedbackComment {
  commenterUid: string;
  commenterName: string;
  actualCommenterName: string;
  actualCommenterEmail: string;
  content: string;
  isAnonymous: boolean;
  isAdminComment: boolean;
  timestamp: TimestampValue;
}

/** `newsItems/{itemId}` */
export interface NewsItem {
  title: string;
  content: string;
  itemDate: TimestampValue;
  authorUid: string;
  authorName: string;
  createdAt: TimestampValue;
  updatedAt: TimestampValue;
}

export type BookingStatus =
  | "available"
  | "pending_teacher_approval"
  | "confirmed"
  | "pending_student_cancellation"
  | "cancelled_by_student"
  | "cancelled_by_teacher"
  | "request_declined";

/** `teacherAvailability/{teacherUid}/slots/{slotId}` */
export interface AvailabilitySlot {
  teacherUid: string;
  date: TimestampValue;
  startTime: string;
  endTime: string;
  isBooked: boolean;
  bookingStatus: BookingStatus;
  bookedByStudentUid: string | null;
  studentBookingNotes: string | null;
  cancellationRequestByStudentNote: string | null;
  studentRequestedCancellationAt: TimestampValue | null;
  cancellationByTeacherNote?: string;
  createdAt: TimestampValue;
  updatedAt: TimestampValue;
}

/** `lessonPackages/{packageId}` */
export interface LessonPackage {
  teacherId: string;
  packageName: string;
  category: string;
  lessonDuration: number;
  lessonsPerMonth: number;
  costPerLesson: number;
  createdAt: TimestampValue;
  updatedAt: TimestampValue;
}

/** A document read back with its id. */
export type WithId<T> = T & { id: string };
