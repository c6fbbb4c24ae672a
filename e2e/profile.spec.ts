// The Profile, Student Profile and Packages screens in Chromium against the real server, the student and the
// linked teacher in separate browser contexts: goals added by both at the same moment are both kept, the
// teacher's detail edit, credits and packages switch reach the student's profile live, an insight is
// generated and listed, and after unlinking the former teacher gets the load error.
import type { Page } from "@playwright/test";
import { collection, doc, getDoc, getDocs, query, setDoc, where, type Firestore } from "@/backend/sdk/firestore";
import { getFunctions, httpsCallable } from "@/backend/sdk/functions";
import type { Goal } from "@/data/types";
import { expect, test } from "./fixtures";
import { account, signedInContext } from "./people";
import { expectToast } from "./identity-fixtures";

async function linkedPair(baseURL: string) {
  const teacher = await account(baseURL, "profile-teacher", "Tess Teacher", "teacher");
  const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 8).toUpperCase()}`;
  await setDoc(doc(teacher.db, "teachers", teacher.uid), { name: "Tess Teacher", email: teacher.email, teacherId });
  const student = await account(baseURL, "profile-student", "Sam Student", "student");
  await httpsCallable(getFunctions(student.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });
  return { teacher, student };
}

async function openGoalDialog(page: Page, title: string) {
  await page.getByRole("button", { name: "Add Goal" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByLabel("Goal Title").fill(title);
  return dialog;
}

/** The `USER_PROFILE_UPDATED` entries written by `actorUid`, as that user reads them. */
async function profileEntries(db: Firestore, actorUid: string) {
  const snap = await getDocs(query(collection(db, "activityLog"), where("actorUid", "==", actorUid)));
  return snap.docs.map((d) => d.data()).filter((e) => e.actionType === "USER_PROFILE_UPDATED");
}

const goalCard = (page: Page, title: string) =>
  page.getByTestId("goal-card").filter({ has: page.getByRole("heading", { name: title, exact: true }) });

test.describe("profiles of a student and the linked teacher", () => {
  test.setTimeout(240_000);

  test("goals, details, credits, the packages switch, insights and unlinking", async ({ browser, baseURL }) => {
    const { teacher, student } = await linkedPair(baseURL!);
    const s = await signedInContext(browser, baseURL!, student.email);
    const t = await signedInContext(browser, baseURL!, teacher.email);
    await Promise.all([s.page.goto("/profile/"), t.page.goto(`/teacher/student-profile/?id=${student.uid}`)]);
    await expect(s.page.getByRole("heading", { name: "My Profile" })).toBeVisible({ timeout: 30_000 });
    await expect(t.page.getByRole("heading", { name: "Profile: Sam Student" })).toBeVisible({ timeout: 30_000 });
    await expect(s.page.getByText("No active goals defined yet. What do you aspire to achieve?")).toBeVisible();
    await expect(t.page.getByText("No active goals defined for Sam Student yet.")).toBeVisible();

    // Both add a goal at the same moment, neither reloading: both goals are stored and shown on both screens.
    const sDialog = await openGoalDialog(s.page, "Play Clair de Lune");
    const tDialog = await openGoalDialog(t.page, "Sight-read daily");
    await Promise.all([
      sDialog.getByRole("button", { name: "Add Goal" }).click(),
      tDialog.getByRole("button", { name: "Add Goal" }).click(),
    ]);
    await expectToast(s.page, "Goal Added", '"Play Clair de Lune" saved.');
    await expectToast(t.page, "Student Goal Added", 'Goal "Sight-read daily" for Sam Student saved.');
    for (const page of [s.page, t.page]) {
      await expect(goalCard(page, "Play Clair de Lune")).toBeVisible({ timeout: 20_000 });
      await expect(goalCard(page, "Sight-read daily")).toBeVisible({ timeout: 20_000 });
    }
    const goals = (await getDoc(doc(student.db, "users", student.uid))).data()!.goals as Goal[];
    expect(goals.map((g) => g.title).sort()).toEqual(["Play Clair de Lune", "Sight-read daily"]);

    // The student archives one: the filter texts follow, the teacher's copy shows it archived.
    await goalCard(s.page, "Sight-read daily").getByRole("button", { name: "Archive goal Sight-read daily" }).click();
    await expectToast(s.page, "Goal Archived", 'Goal "Sight-read daily" has been archived.');
    await expect(goalCard(s.page, "Sight-read daily")).toHaveCount(0);
    await expect(goalCard(t.page, "Sight-read daily")).toHaveCount(0, { timeout: 20_000 });

    // The teacher's unsaved typing survives the student's goal change; then the saved detail reaches the student.
    await t.page.getByLabel("Favourite Colour").fill("Purple");
    await goalCard(s.page, "Play Clair de Lune").getByRole("button", { name: "Edit goal Play Clair de Lune" }).click();
    await s.page.getByRole("dialog").getByLabel("Details / Steps").fill("Slowly first");
    await s.page.getByRole("dialog").getByRole("button", { name: "Save Changes" }).click();
    await expect(goalCard(t.page, "Play Clair de Lune")).toContainText("Slowly first", { timeout: 20_000 });
    await expect(t.page.getByLabel("Favourite Colour")).toHaveValue("Purple");
    await t.page.getByRole("button", { name: "Save Preferences" }).click();
    await expectToast(t.page, "Student Profile Updated", "Sam Student's profile details saved.");
    await expect(s.page.getByLabel("Favourite Colour")).toHaveValue("Purple", { timeout: 20_000 });
    expect(await profileEntries(teacher.db, teacher.uid)).toMatchObject([
      {
        details: { studentName: "Sam Student", updatedFields: ["Favourite Colour"] },
        targetStudentUid: student.uid,
        targetTeacherUid: teacher.uid,
      },
    ]);

    // Credits added by the teacher appear in the student's ledger.
    await expect(s.page.getByTestId("ledger-lessons")).toHaveText("Lessons Remaining: 0");
    await t.page.getByLabel("Add Extra Lessons").fill("3");
    await t.page.getByRole("button", { name: "Add Credits" }).click();
    await expectToast(t.page, "Credits Added", "3 lesson credit(s) added to Sam Student.");
    await expect(s.page.getByTestId("ledger-lessons")).toHaveText("Lessons Remaining: 3", { timeout: 20_000 });
    const line = s.page.getByTestId("credit-ledger").getByRole("listitem").first();
    await expect(line).toContainText("Extra lessons added by Teacher (Tess Teacher)");
    await expect(line).toContainText("Change: +3 credit(s)");
    await expect(line).toContainText("By: Tess Teacher");

    // An insight with the built-in phrasing, then listed in the history.
    await s.page.getByRole("button", { name: "Generate Insight" }).click();
    await expectToast(s.page, "Insight Generated!", "Your new AI-powered summary is ready.");
    await expect(
      s.page.getByTestId("latest-insight").getByRole("heading", { name: "Progress summary for Sam Student" }),
    ).toBeVisible();
    await s.page.getByText("View Insight History (1)").click({ timeout: 20_000 });
    await expect(s.page.getByTestId("insight-history")).toContainText("For: student | Range: week");

    // The teacher switches packages off: the student's ledger card goes.
    await t.page.getByRole("switch", { name: "Lesson Packages & Credits" }).click();
    await expectToast(t.page, "Feature Updated", "packages feature disabled for Sam Student.");
    await expect(s.page.getByTestId("ledger-card")).toHaveCount(0, { timeout: 20_000 });
    const flags = (await getDoc(doc(student.db, "users", student.uid))).data()!.preferences.featureFlags;
    expect(flags).toEqual({ bookingEnabled: true, packagesEnabled: false });

    // The teacher unlinks and lands on the students list; reopening the profile gives the load error.
    await t.page.getByRole("button", { name: "Unlink Student" }).click();
    await t.page.getByRole("button", { name: "Yes, Unlink Student" }).click();
    await expect(t.page).toHaveURL(/\/teacher\/students\/?$/, { timeout: 20_000 });
    await t.page.goto(`/teacher/student-profile/?id=${student.uid}`);
    await expect(t.page.getByRole("alert").filter({ hasText: "Error Loading Student Profile" })).toContainText(
      "Failed to load student profile data.",
      { timeout: 20_000 },
    );
    await expect(t.page.getByText("Sam Student")).toHaveCount(0);

    await s.context.close();
    await t.context.close();
  });

  test("the student's own details: one update of the changed fields, No Changes, the activity entry, unlinking", async ({
    browser,
    baseURL,
  }) => {
    const { student } = await linkedPair(baseURL!);
    const s = await signedInContext(browser, baseURL!, student.email);
    await s.page.goto("/profile/");
    await expect(s.page.getByRole("heading", { name: "My Profile" })).toBeVisible({ timeout: 30_000 });
    await s.page.getByRole("button", { name: "Save Personal Info" }).click();
    await expectToast(s.page, "No Changes", "No information was changed.");
    await s.page.getByLabel("Favourite Colour").fill("Green");
    await s.page.getByLabel("First Name").fill("Samantha");
    await s.page.getByRole("button", { name: "Save Personal Info" }).click();
    await expectToast(s.page, "Profile Updated", "Your profile details have been saved.");
    const stored = (await getDoc(doc(student.db, "users", student.uid))).data()!;
    expect(stored).toMatchObject({ firstName: "Samantha", favouriteColour: "Green", displayName: "Samantha Student" });
    expect(await profileEntries(student.db, student.uid)).toMatchObject([
      {
        actorName: "Samantha Student",
        details: { updatedFields: ["First Name", "Favourite Colour", "Display Name"] },
        targetStudentUid: student.uid,
      },
    ]);
    await s.page.getByRole("button", { name: "Unlink Teacher" }).click();
    await expect(s.page.getByRole("dialog")).toContainText(
      "Unlinking from your teacher will prevent you from booking lessons and sharing progress.",
    );
    await s.page.getByRole("button", { name: "Yes, Unlink" }).click();
    await expect(s.page.getByText("You are not currently linked to a teacher.")).toBeVisible({ timeout: 20_000 });

    // The teacher's screens refuse a student.
    await s.page.goto(`/teacher/student-profile/?id=${student.uid}`);
    await expectToast(s.page, "Access Denied", "You must be a teacher to view this page.", "destructive");
    await expect(s.page).toHaveURL(/\/dashboard\/?$/, { timeout: 20_000 });
    await s.page.goto("/teacher/packages/");
    await expectToast(s.page, "Access Denied", "You must be a teacher to manage packages.", "destructive");
    await expect(s.page).toHaveURL(/\/dashboard\/?$/, { timeout: 20_000 });
    await s.context.close();
  });

  test("package templates and the student's package card", async ({ browser, baseURL }) => {
    const { teacher, student } = await linkedPair(baseURL!);
    const t = await signedInContext(browser, baseURL!, teacher.email);
    await t.page.goto("/teacher/packages/");
    await expect(t.page.getByRole("heading", { name: "Manage Lesson Packages" })).toBeVisible({ timeout: 30_000 });
    await expect(
      t.page.getByText('No lesson package templates created yet. Click "Add New Package" to start.'),
    ).toBeVisible({ timeout: 20_000 });

    await t.page.getByRole("button", { name: "Add New Package" }).click();
    const dialog = t.page.getByRole("dialog");
    await expect(dialog.getByLabel("Lesson Duration (minutes)")).toHaveValue("60");
    await expect(dialog.getByLabel("Lessons Per Month (Credits)")).toHaveValue("4");
    await dialog.getByLabel("Package Name").fill("Standard Monthly");
    await dialog.getByLabel("Lessons Per Month (Credits)").fill("0");
    await dialog.getByLabel("Lesson Duration (minutes)").fill("0");
    // The browser's own check keeps values below the minimum out; a 0 typed past it is caught by the screen's.
    await dialog.evaluate((d) => d.querySelectorAll("input").forEach((i) => i.removeAttribute("min")));
    await dialog.getByRole("button", { name: "Add Package" }).click();
    await expectToast(t.page, "Invalid Input", "Lesson duration must be a positive number.", "destructive");
    await dialog.getByLabel("Lesson Duration (minutes)").fill("45");
    await dialog.getByRole("button", { name: "Add Package" }).click();
    await expectToast(t.page, "Invalid Input", "Lessons per month must be a positive number.", "destructive");
    await dialog.getByLabel("Lessons Per Month (Credits)").fill("4");
    await dialog.getByRole("button", { name: "Add Package" }).click();
    await expectToast(t.page, "Package Added", '"Standard Monthly" created.');
    const card = t.page.getByTestId("package-card").filter({ hasText: "Standard Monthly" });
    await expect(card).toContainText("Cost/Lesson: $0.00 (reference)");
    await expect(card).toContainText("Duration: 45 minutes");

    await t.page.goto(`/teacher/student-profile/?id=${student.uid}`);
    await expect(t.page.getByRole("heading", { name: "Profile: Sam Student" })).toBeVisible({ timeout: 30_000 });
    await expect(t.page.getByRole("button", { name: "Log a Lesson Booking (Deduct 1 Credit)" })).toBeDisabled();
    await t.page.getByLabel("Assign a Package").selectOption({ label: "Standard Monthly (4 credits/mo, 45min)" });
    await t.page.getByRole("button", { name: "Assign Package" }).click();
    await expectToast(t.page, "Package Assigned", "Standard Monthly assigned to Sam Student.");
    await expect(t.page.getByTestId("assigned-package")).toContainText("Duration: 45 mins/lesson");
    await t.page.getByRole("button", { name: "Change Package" }).click();
    await expectToast(t.page, "Coming Soon", "Changing package will be available later.");
    const stored = (await getDoc(doc(student.db, "users", student.uid))).data()!;
    expect(stored.assignedPackage).toMatchObject({
      packageName: "Standard Monthly",
      lessonDuration: 45,
      lessonsPerMonth: 4,
      costPerLesson: 0,
    });
    expect(stored.lessonsRemaining).toBe(0);

    // A lesson logged by hand takes one credit with its history entry.
    await t.page.getByLabel("Add Extra Lessons").fill("1");
    await t.page.getByRole("button", { name: "Add Credits" }).click();
    await expectToast(t.page, "Credits Added", "1 lesson credit(s) added to Sam Student.");
    t.page.once("dialog", (d) => void d.accept());
    await t.page.getByRole("button", { name: "Log a Lesson Booking (Deduct 1 Credit)" }).click();
    await expectToast(t.page, "Lesson Logged", "1 lesson credit deducted for Sam Student.");
    await expect(t.page.getByTestId("teacher-credit-badge")).toHaveText("Lessons Remaining: 0");
    await expect(t.page.getByTestId("credit-ledger").getByRole("listitem").first()).toContainText(
      "Lesson booked by Teacher (Tess Teacher) (manual log)",
    );

    t.page.once("dialog", (d) => void d.accept());
    await t.page.getByRole("button", { name: "Remove Package" }).click();
    await expectToast(t.page, "Package Removed", "Package removed from Sam Student.");
    await expect(t.page.getByText("Sam Student does not currently have a lesson package assigned.")).toBeVisible();
    await t.context.close();
  });
});
