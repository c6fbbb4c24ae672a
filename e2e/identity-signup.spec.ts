// E-mail sign-up in Chromium against the real server: the stored profile, coin balance and teacher directory
// entry carry the sign-up form's choices and every creation default.
import { Timestamp, doc, getDoc } from "@/backend/sdk/firestore";
import { expect, expectToast, nodeClient, test, uniqueEmail } from "./identity-fixtures";

const PASSWORD = "secret-pass-1";
const year = new Date().getUTCFullYear();

const COMMON_PREFERENCES = {
  theme: "orange",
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
  featureFlags: { bookingEnabled: true, packagesEnabled: true },
  tours: {},
};

const cases = [
  {
    name: "an adult teacher without marketing",
    role: "teacher" as const,
    roleLabel: "Teacher",
    fullName: "Ada Mae Lovelace",
    names: { firstName: "Ada", lastName: "Mae Lovelace" },
    birthDate: "1990-04-12",
    guardianEmail: null,
    marketing: false,
    preferences: {
      navLayout: {
        "/teacher/activity": "more",
        "/lyrics": "more",
        "/feedback": "more",
        "/top-charts": "more",
        "/teacher/packages": "more",
        "/profile": "more",
      },
      dashboardTeacherWidgetPreferences: { visibility: {}, order: [] },
    },
    teacherDoc: true,
  },
  {
    name: "a 17-year-old student with a guardian",
    role: "student" as const,
    roleLabel: "Student",
    fullName: "Sam Young",
    names: { firstName: "Sam", lastName: "Young" },
    birthDate: `${year - 17}-01-01`,
    guardianEmail: "parent@example.org",
    marketing: true,
    preferences: {
      navLayout: {
        "/lyrics": "more",
        "/top-charts": "more",
        "/store": "more",
        "/feedback": "more",
        "/profile": "more",
      },
      dashboardWidgetPreferences: { visibility: { rewards: false, activity: false }, order: [] },
    },
    teacherDoc: false,
  },
];

for (const c of cases) {
  test(`sign-up as ${c.name} stores the profile with its defaults`, async ({ page, baseURL }) => {
    const email = uniqueEmail(c.role);
    await page.goto("/auth/login/?action=signup");
    await expect(page.getByText("Create Your Account")).toBeVisible();
    await page.getByLabel("Full Name").fill(c.fullName);
    await page.locator("#signup-email").fill(email);
    await page.locator("#signup-password").fill(PASSWORD);
    await page.getByLabel("Date of Birth").fill(c.birthDate);
    if (c.guardianEmail) {
      await page.getByRole("button", { name: "Sign Up" }).click();
      await expect(page.getByText("A parent or guardian must consent for users under 18.")).toBeVisible();
      await expect(page.getByText("Please enter your parent/guardian's email address.")).toBeVisible();
      await page.getByRole("checkbox", { name: /My parent or guardian has read/ }).check();
      await page.getByLabel("Parent/Guardian Email").fill(c.guardianEmail);
    }
    await page.getByRole("radio", { name: c.roleLabel }).check();
    await page.getByRole("checkbox", { name: /I agree to the/ }).check();
    if (!c.marketing)
      await page.getByRole("checkbox", { name: "I agree to receive news and marketing materials." }).uncheck();
    await page.getByRole("button", { name: "Sign Up" }).click();

    await expectToast(page, "Welcome!", `Account created as a ${c.role}!`);
    await expect(page).toHaveURL(/\/dashboard\/?$/);
    await expect(page.locator("html")).toHaveClass(/\btheme-orange\b/);

    const client = await nodeClient(baseURL!, email, PASSWORD);
    const profile = (await getDoc(doc(client.db, `users/${client.uid}`))).data()!;
    expect(profile).toMatchObject({
      email,
      displayName: c.fullName,
      ...c.names,
      photoURL: null,
      role: c.role,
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
    });
    expect(profile.preferences).toEqual({ ...COMMON_PREFERENCES, ...c.preferences, marketingConsent: c.marketing });
    expect((profile.birthday as Timestamp).toDate().toISOString()).toBe(`${c.birthDate}T00:00:00.000Z`);
    for (const key of ["createdAt", "lastLoginAt", "termsAcceptedAt"]) expect(profile[key]).toBeInstanceOf(Timestamp);
    if (c.guardianEmail) {
      expect(profile.guardianConsent.guardianEmail).toBe(c.guardianEmail);
      expect(profile.guardianConsent.consentedAt).toBeInstanceOf(Timestamp);
    } else {
      expect(profile).not.toHaveProperty("guardianConsent");
    }

    const balance = (await getDoc(doc(client.db, `uvoCoinBalances/${client.uid}`))).data()!;
    expect(balance).toMatchObject({
      balance: 0,
      breakdown: {},
      unlockedRewards: {},
      coinHistory: [],
      ownerName: c.fullName,
    });
    expect(balance.updatedAt).toBeInstanceOf(Timestamp);

    const teacher = await getDoc(doc(client.db, `teachers/${client.uid}`));
    expect(teacher.exists()).toBe(c.teacherDoc);
    if (c.teacherDoc) {
      expect(teacher.data()).toMatchObject({ email, name: c.fullName });
      expect(teacher.data()!.createdAt).toBeInstanceOf(Timestamp);
    }
  });
}

test("the sign-up form shows each broken check under its field and sends nothing", async ({ page }) => {
  let sent = false;
  page.on("request", (r) => {
    if (r.url().includes("/v1/auth/signUp")) sent = true;
  });
  await page.goto("/auth/login/?action=signup");
  const form = page.getByRole("tabpanel", { name: "Sign Up" });
  await form.getByRole("button", { name: "Sign Up" }).click();
  for (const message of [
    "Full name must be at least 2 characters.",
    "Please enter a valid email address.",
    "Password must be at least 6 characters.",
    "Please enter your date of birth.",
    "You must accept the terms and privacy policy to continue.",
  ]) {
    await expect(form.getByText(message)).toBeVisible();
  }
  await expect(form.getByText("Full Name", { exact: true })).toHaveClass(/text-destructive/);

  const cases = [
    { field: "Full Name", value: "x".repeat(51), message: "Full name cannot exceed 50 characters." },
    { field: "Password", value: "12345", message: "Password must be at least 6 characters." },
    {
      field: "Date of Birth",
      value: `${new Date().getUTCFullYear() + 1}-01-01`,
      message: "Please enter a valid date of birth.",
    },
    { field: "Date of Birth", value: "1899-12-31", message: "Please enter a valid date of birth." },
  ];
  for (const c of cases) {
    await form.getByLabel(c.field, { exact: true }).fill(c.value);
    await expect(form.getByText(c.message)).toBeVisible();
  }
  // Checks run again as the user edits.
  await form.getByLabel("Full Name", { exact: true }).fill("Al");
  await expect(form.getByText("Full name cannot exceed 50 characters.")).toBeHidden();
  expect(sent).toBe(false);
});

test("a sign-up refused by the server keeps every field, the tab and the form", async ({ page, baseURL }) => {
  const email = uniqueEmail("taken");
  await nodeClient(baseURL!, email, PASSWORD, { displayName: "Tess Taken" });
  await page.goto("/auth/login/?action=signup");
  const form = page.getByRole("tabpanel", { name: "Sign Up" });
  const minor = `${year - 17}-01-01`;
  await form.getByLabel("Full Name").fill("Tara Second");
  await form.locator("#signup-email").fill(email);
  await form.locator("#signup-password").fill("another-pass-2");
  await form.getByLabel("Date of Birth").fill(minor);
  await form.getByRole("checkbox", { name: /My parent or guardian has read/ }).check();
  await form.getByLabel("Parent/Guardian Email").fill("parent@example.org");
  await form.getByRole("radio", { name: "Teacher" }).check();
  await form.getByRole("checkbox", { name: /I agree to the/ }).check();
  await form.getByRole("checkbox", { name: "I agree to receive news and marketing materials." }).uncheck();
  await form.getByRole("button", { name: "Sign Up" }).click();

  await expectToast(
    page,
    "Sign Up Error",
    "This email is already in use. Please try signing in or use a different email.",
    "destructive",
  );
  await expect(page).toHaveURL(/\/auth\/login\/?\?action=signup$/);
  await expect(page.getByRole("tab", { name: "Sign Up" })).toHaveAttribute("aria-selected", "true");
  await expect(page.getByText("Create Your Account")).toBeVisible();
  await expect(form.getByRole("button", { name: "Sign Up" })).toBeEnabled();
  await expect(form.getByLabel("Full Name")).toHaveValue("Tara Second");
  await expect(form.locator("#signup-email")).toHaveValue(email);
  await expect(form.locator("#signup-password")).toHaveValue("another-pass-2");
  await expect(form.getByLabel("Date of Birth")).toHaveValue(minor);
  await expect(form.getByRole("checkbox", { name: /My parent or guardian has read/ })).toBeChecked();
  await expect(form.getByLabel("Parent/Guardian Email")).toHaveValue("parent@example.org");
  await expect(form.getByRole("radio", { name: "Teacher" })).toBeChecked();
  await expect(form.getByRole("checkbox", { name: /I agree to the/ })).toBeChecked();
  await expect(
    form.getByRole("checkbox", { name: "I agree to receive news and marketing materials." }),
  ).not.toBeChecked();
});
