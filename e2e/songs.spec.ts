// The Songs screens in Chromium against the real server, in two browser contexts: a student's song reaches the
// linked teacher's Student Songs screen live, the teacher's move reaches the student's board live, both activity
// entries read as sentences, and a student opening the teacher's screen is refused.
import type { Browser, Page } from "@playwright/test";
import { collection, doc, getDocs, query, setDoc, where } from "@/backend/sdk/firestore";
import { getFunctions, httpsCallable } from "@/backend/sdk/functions";
import { formatActivityDescription } from "@/data/activity/format";
import { expect, expectToast, nodeClient, test, uniqueEmail, type NodeClient } from "./identity-fixtures";

test.use({ timezoneId: "Europe/Berlin" });

const PASSWORD = "correct horse battery";

async function signIn(browser: Browser, baseURL: string, email: string): Promise<Page> {
  const context = await browser.newContext({ baseURL, timezoneId: "Europe/Berlin" });
  const page = await context.newPage();
  await page.goto("/auth/login/");
  await page.getByLabel("Email Address").first().fill(email);
  await page.getByLabel("Password").first().fill(PASSWORD);
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await expect(page).toHaveURL(/\/dashboard\/?$/, { timeout: 30_000 });
  return page;
}

interface People {
  student: NodeClient & { email: string };
  teacher: NodeClient & { email: string };
}

async function linkedPair(baseURL: string): Promise<People> {
  const teacherEmail = uniqueEmail("teacher");
  const studentEmail = uniqueEmail("student");
  const teacher = await nodeClient(baseURL, teacherEmail, PASSWORD, { displayName: "Tess Teacher" });
  const student = await nodeClient(baseURL, studentEmail, PASSWORD, { displayName: "Sam Student" });
  const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 9).toUpperCase()}`;
  await setDoc(doc(teacher.db, "users", teacher.uid), {
    role: "teacher",
    displayName: "Tess Teacher",
    email: teacherEmail,
    preferences: { showPageUpdateToasts: true },
  });
  await setDoc(doc(teacher.db, "teachers", teacher.uid), { name: "Tess Teacher", email: teacherEmail, teacherId });
  await setDoc(doc(student.db, "users", student.uid), {
    role: "student",
    displayName: "Sam Student",
    email: studentEmail,
    preferences: { showPageUpdateToasts: true, showUvoCoinToasts: true },
  });
  await httpsCallable(getFunctions(student.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });
  return { student: { ...student, email: studentEmail }, teacher: { ...teacher, email: teacherEmail } };
}

const column = (page: Page, status: string) => page.locator(`[data-status-column="${status}"]`);

test("a student's song reaches the linked teacher live, the teacher's move reaches the student live, both are logged", async ({
  browser,
  baseURL,
}) => {
  test.setTimeout(180_000);
  const { student, teacher } = await linkedPair(baseURL!);
  const studentPage = await signIn(browser, baseURL!, student.email);
  const teacherPage = await signIn(browser, baseURL!, teacher.email);

  await teacherPage.goto(`/teacher/student-songs/?id=${student.uid}`);
  await expect(teacherPage.getByRole("heading", { name: "Managing Songs for: Sam Student" })).toBeVisible({
    timeout: 20_000,
  });
  await expect(teacherPage.getByText("No Songs Assigned Yet!")).toBeVisible();

  await studentPage.goto("/songs/");
  await expect(studentPage.getByText("Your song library is waiting")).toBeVisible({ timeout: 20_000 });
  await studentPage.getByRole("button", { name: "Add New Song" }).click();
  const dialog = studentPage.getByRole("dialog", { name: "Add New Song" });
  await dialog.getByLabel("Title").fill("Wonderwall");
  await dialog.getByLabel("Artist").fill("Oasis");
  await dialog.getByLabel("Resources").fill("https://tabs.example/wonderwall\njavascript:alert(1)");
  await dialog.getByRole("button", { name: "Add Song" }).click();
  await expect(dialog).toBeHidden({ timeout: 20_000 });
  await expect(column(studentPage, "To Learn").getByText("Wonderwall")).toBeVisible();
  // Only the web address became a link; the other line stays text.
  await expect(column(studentPage, "To Learn").getByRole("link", { name: "Link 1" })).toHaveAttribute(
    "href",
    "https://tabs.example/wonderwall",
  );
  await expect(column(studentPage, "To Learn").getByRole("link", { name: "Link 2" })).toHaveCount(0);

  // The teacher's screen shows it without a reload.
  const teacherCard = column(teacherPage, "To Learn").locator("[data-song-card]").filter({ hasText: "Wonderwall" });
  await expect(teacherCard).toBeVisible({ timeout: 20_000 });

  // The teacher drags it to "Learning"; the student's board follows.
  await teacherCard.dragTo(column(teacherPage, "Learning"));
  await expectToast(teacherPage, "Song Moved", '"Wonderwall" for Sam Student moved to Learning.');
  await expect(column(studentPage, "Learning").getByText("Wonderwall")).toBeVisible({ timeout: 20_000 });
  await expect(column(studentPage, "To Learn").getByText("Wonderwall")).toHaveCount(0);

  // The student stars it and moves it on through the card's menu: the coins are announced once awarded, and
  // the teacher's board follows.
  const studentCard = column(studentPage, "Learning").locator("[data-song-card]").filter({ hasText: "Wonderwall" });
  await studentCard.getByRole("button", { name: "Add to favorites" }).click();
  await expect(studentCard.getByRole("button", { name: "Remove from favorites" })).toBeVisible({ timeout: 20_000 });
  await studentCard.getByRole("button", { name: "Open menu" }).click();
  await studentPage.getByRole("menuitem", { name: "Move to" }).click();
  await studentPage.getByRole("menuitem", { name: "Mastered" }).click();
  await expectToast(studentPage, "Uvo Coins Earned!", "+100 for mastering a song!");
  await expect(column(teacherPage, "Mastered").getByText("Wonderwall")).toBeVisible({ timeout: 20_000 });
  // The teacher's screen offers no star.
  await expect(teacherPage.getByRole("button", { name: /favorites/ })).toHaveCount(0);

  // Both activity entries, as the teacher's activity screen reads them.
  await expect
    .poll(
      async () => {
        const snap = await getDocs(
          query(collection(teacher.db, "activityLog"), where("targetTeacherUid", "==", teacher.uid)),
        );
        return snap.docs
          .map((d) => d.data())
          .filter((e) => e.actionType !== "STUDENT_LINKED_TO_TEACHER")
          .map((e) => formatActivityDescription(e as never, "teacher", "someone-else"))
          .sort();
      },
      { timeout: 20_000 },
    )
    .toEqual([
      'Sam Student added song: "Wonderwall".',
      'Sam Student updated song "Wonderwall" (Status: Mastered, Score: N/A).',
      'Tess Teacher updated song "Wonderwall" for Sam Student (Status: Learning).',
    ]);

  await studentPage.context().close();
  await teacherPage.context().close();
});

test("a user who is not a teacher is refused the Student Songs screen", async ({ browser, baseURL }) => {
  const { student } = await linkedPair(baseURL!);
  const page = await signIn(browser, baseURL!, student.email);
  await page.goto(`/teacher/student-songs/?id=${student.uid}`);
  await expectToast(page, "Access Denied", "You must be a teacher to view this page.", "destructive");
  await expect(page).toHaveURL(/\/dashboard\/?$/);
  await expect(page.getByRole("heading", { name: /Managing Songs for/ })).toHaveCount(0);
  await page.context().close();
});
