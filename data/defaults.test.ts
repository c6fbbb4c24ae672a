import { describe, expect, it } from "vitest";
import {
  defaultNavLayout,
  defaultPreferences,
  featureEnabled,
  initialDisplayName,
  newCoinBalance,
  newUserProfile,
  readPreference,
  splitDisplayName,
} from "./defaults";

describe("navigation layout of a new profile", () => {
  it.each([
    {
      role: "teacher" as const,
      more: ["/feedback", "/lyrics", "/profile", "/teacher/activity", "/teacher/packages", "/top-charts"],
    },
    { role: "student" as const, more: ["/feedback", "/lyrics", "/profile", "/store", "/top-charts"] },
  ])("$role", ({ role, more }) => {
    const layout = defaultNavLayout(role);
    expect(Object.keys(layout).sort()).toEqual(more);
    expect(new Set(Object.values(layout))).toEqual(new Set(["more"]));
  });
});

describe("preferences", () => {
  it("student and teacher get their own dashboard widget map", () => {
    const s = defaultPreferences("student");
    const t = defaultPreferences("teacher");
    expect(s.dashboardWidgetPreferences).toEqual({ visibility: { rewards: false, activity: false }, order: [] });
    expect(s.dashboardTeacherWidgetPreferences).toBeUndefined();
    expect(t.dashboardTeacherWidgetPreferences).toEqual({ visibility: {}, order: [] });
    expect(t.dashboardWidgetPreferences).toBeUndefined();
    expect(s).toMatchObject({
      theme: "orange",
      showPageUpdateToasts: true,
      showUvoCoinToasts: false,
      showOnLeaderboard: false,
      songsViewMode: "board",
      notesViewMode: "grid",
      resourcesViewMode: "grid",
      marketingConsent: true,
      featureFlags: { bookingEnabled: true, packagesEnabled: true },
      tours: {},
    });
    expect(defaultPreferences("student", false).marketingConsent).toBe(false);
  });

  it.each([
    { name: "missing page toasts count as shown", prefs: {}, key: "showPageUpdateToasts" as const, want: true },
    { name: "missing coin toasts count as shown", prefs: {}, key: "showUvoCoinToasts" as const, want: true },
    { name: "stored false wins", prefs: { showUvoCoinToasts: false }, key: "showUvoCoinToasts" as const, want: false },
    { name: "missing theme is orange", prefs: undefined, key: "theme" as const, want: "orange" },
    { name: "missing view mode is board", prefs: {}, key: "songsViewMode" as const, want: "board" },
  ])("$name", ({ prefs, key, want }) => {
    expect(readPreference(prefs, key)).toEqual(want);
  });

  it.each([
    { prefs: undefined, want: true },
    { prefs: { featureFlags: {} }, want: true },
    { prefs: { featureFlags: { bookingEnabled: false } }, want: false },
  ])("booking flag %#", ({ prefs, want }) => {
    expect(featureEnabled(prefs, "bookingEnabled")).toBe(want);
  });
});

describe("new profile", () => {
  it.each([
    {
      input: { signUpName: "Ada Lovelace King", accountDisplayName: "X", email: "a@b.c" },
      name: "Ada Lovelace King",
      first: "Ada",
      last: "Lovelace King",
    },
    { input: { accountDisplayName: "Grace", email: "g@b.c" }, name: "Grace", first: "Grace", last: "" },
    { input: { email: "alan.turing@example.org" }, name: "alan.turing", first: "alan.turing", last: "" },
    { input: {}, name: "User", first: "User", last: "" },
  ])("display name $name", ({ input, name, first, last }) => {
    expect(initialDisplayName(input)).toBe(name);
    expect(splitDisplayName(name)).toEqual({ firstName: first, lastName: last });
  });

  it("builds every field with server times where the backend sets them", () => {
    const SERVER = { sentinel: "server" };
    const doc = newUserProfile(
      {
        role: "teacher",
        signUpName: "Ms Lee",
        email: "lee@x.org",
        guardianEmail: "mum@x.org",
        birthday: new Date("2010-01-02T00:00:00Z"),
      },
      SERVER,
      (d) => ({ ms: d.getTime() }),
    );
    expect(doc).toMatchObject({
      email: "lee@x.org",
      displayName: "Ms Lee",
      firstName: "Ms",
      lastName: "Lee",
      photoURL: null,
      role: "teacher",
      createdAt: SERVER,
      lastLoginAt: SERVER,
      termsAcceptedAt: SERVER,
      birthday: { ms: Date.UTC(2010, 0, 2) },
      guardianConsent: { guardianEmail: "mum@x.org", consentedAt: SERVER },
      favouriteArtists: "",
      goals: [],
      lessonsRemaining: 0,
      lessonCreditHistory: [],
      assignedPackage: null,
      favoriteResourceIds: [],
      insightsHistory: [],
      lyricSearchHistory: [],
    });
    const bare = newUserProfile({}, SERVER, (d) => d);
    expect(bare).not.toHaveProperty("email");
    expect(bare).not.toHaveProperty("guardianConsent");
    expect(bare.role).toBe("student");
    expect(bare.birthday).toBeNull();
  });

  it("coin balance starts empty", () => {
    expect(newCoinBalance("", 1)).toEqual({
      balance: 0,
      breakdown: {},
      unlockedRewards: {},
      coinHistory: [],
      ownerName: "User",
      updatedAt: 1,
    });
    expect(newCoinBalance("Sam", 1).ownerName).toBe("Sam");
  });
});
