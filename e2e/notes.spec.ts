// The notebook in Chromium against the real server, a student and the linked teacher in separate browser
// contexts: default labels seeded once from three windows at once, the teacher's private note kept from the
// student (list and direct read), a shared note seen live with its author and starred, the star kept through
// the teacher's edit, and the student's private note kept from the teacher.
import type { Page } from "@playwright/test";
import { collection, doc, getDoc, getDocs, setDoc } from "@/backend/sdk/firestore";
import { getFunctions, httpsCallable } from "@/backend/sdk/functions";
import { expect, test } from "./fixtures";
import { account, signedInContext } from "./people";

async function labelNames(page: Page): Promise<string[]> {
  await page.getByRole("button", { name: /Filters & View/ }).click();
  await page.getByRole("menuitem", { name: "Manage Labels" }).click();
  const dialog = page.getByRole("dialog");
  const rows = dialog.getByRole("list", { name: "Labels" }).getByRole("listitem");
  await expect(rows).toHaveCount(5, { timeout: 20_000 });
  const names = await rows.allInnerTexts();
  await dialog.getByRole("button", { name: "Done" }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0);
  return names.map((n) => n.trim()).sort();
}

async function addNote(
  page: Page,
  kind: "General Note" | "Lesson Note",
  title: string,
  isPrivate: boolean,
  privateLabel: string,
) {
  await page
    .getByRole("button", { name: /Add Note/ })
    .first()
    .click();
  await page.getByRole("menuitem", { name: kind }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByLabel("Title", { exact: true }).fill(title);
  if (isPrivate) await dialog.getByLabel(privateLabel).click();
  await dialog.getByRole("button", { name: "Add Note" }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0, { timeout: 20_000 });
}

const card = (page: Page, title: string) =>
  page.getByTestId("note-card").filter({ has: page.getByRole("heading", { name: title, exact: true }) });

test.describe("notes shared by a student and the linked teacher", () => {
  test.setTimeout(240_000);

  test("private notes stay with their authors; shared ones are live, starred and keep the star", async ({
    browser,
    baseURL,
  }) => {
    const teacher = await account(baseURL!, "notes-teacher", "Tess Teacher", "teacher");
    const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 8).toUpperCase()}`;
    await setDoc(doc(teacher.db, "teachers", teacher.uid), { name: "Tess Teacher", email: teacher.email, teacherId });
    const student = await account(baseURL!, "notes-student", "Sam Student", "student");
    await httpsCallable(getFunctions(student.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });

    const s = await signedInContext(browser, baseURL!, student.email);
    const t = await signedInContext(browser, baseURL!, teacher.email);
    const secondWindow = await s.context.newPage();

    // A new student in two windows and the teacher on the student's notes at the same moment.
    await Promise.all([
      s.page.goto("/notes/"),
      secondWindow.goto("/notes/"),
      t.page.goto(`/teacher/student-notes/?id=${student.uid}`),
    ]);
    await expect(s.page.getByRole("heading", { name: "My Notes & Lessons" })).toBeVisible({ timeout: 30_000 });
    await expect(t.page.getByRole("heading", { name: "Notes for Sam Student" })).toBeVisible({ timeout: 30_000 });
    const defaults = ["Homework", "Lesson Recap", "Progress", "Technique", "Warm Ups"];
    for (const page of [s.page, secondWindow, t.page]) expect(await labelNames(page)).toEqual(defaults);
    const labels = await getDocs(collection(student.db, "users", student.uid, "noteLabels"));
    expect(labels.docs.map((d) => d.data().name).sort()).toEqual(defaults);
    await secondWindow.close();

    // The teacher's private lesson note: never listed for the student, and refused on a direct read.
    await addNote(t.page, "Lesson Note", "Teacher only", true, "Make this note private (only visible to you)");
    await expect(card(t.page, "Teacher only")).toBeVisible();
    await expect(card(t.page, "Teacher only").getByLabel("Private")).toBeVisible();
    const teachersNotes = await getDocs(collection(teacher.db, "users", student.uid, "notes"));
    const privateId = teachersNotes.docs.find((d) => d.data().title === "Teacher only")!.id;
    await expect(getDoc(doc(student.db, "users", student.uid, "notes", privateId))).rejects.toMatchObject({
      code: "permission-denied",
    });

    // A shared note shows on the student's screen live, by the teacher; the student stars it.
    await addNote(t.page, "General Note", "Scales warm-up", false, "");
    const shared = card(s.page, "Scales warm-up");
    await expect(shared).toBeVisible({ timeout: 20_000 });
    await expect(shared).toContainText("By: Tess Teacher | Type: General");
    await expect(card(s.page, "Teacher only")).toHaveCount(0);
    for (const filter of ["Private Notes", "Shared Notes", "All Notes"]) {
      await s.page.getByRole("button", { name: /Filters & View/ }).click();
      await s.page.getByRole("menuitemradio", { name: filter }).click();
      await s.page.keyboard.press("Escape");
      await expect(card(s.page, "Teacher only")).toHaveCount(0);
    }
    await shared.getByRole("button", { name: "Star note" }).click();
    await expect(shared.getByRole("button", { name: "Unstar note" })).toBeVisible({ timeout: 20_000 });

    // The teacher's edit keeps the student's star and makes the teacher the author.
    const teacherCard = card(t.page, "Scales warm-up");
    await teacherCard.getByRole("button", { name: "Open menu" }).click();
    await t.page.getByRole("menuitem", { name: "Edit" }).click();
    const dialog = t.page.getByRole("dialog");
    await expect(dialog.getByRole("heading", { name: "Edit general Note for Student" })).toBeVisible();
    await dialog.getByLabel("Title", { exact: true }).fill("Scales and arpeggios");
    await dialog.getByRole("button", { name: "Save Changes" }).click();
    await expect(t.page.getByRole("dialog")).toHaveCount(0, { timeout: 20_000 });
    const edited = card(s.page, "Scales and arpeggios");
    await expect(edited).toBeVisible({ timeout: 20_000 });
    await expect(edited.getByRole("button", { name: "Unstar note" })).toBeVisible();
    const stored = await getDocs(collection(student.db, "users", student.uid, "notes"));
    const editedDoc = stored.docs.find((d) => d.data().title === "Scales and arpeggios");
    expect(editedDoc?.data()).toMatchObject({ isStarred: true, authorUid: teacher.uid, authorName: "Tess Teacher" });

    // The student's private note never reaches the teacher's screen; a shared one after it does.
    await addNote(s.page, "General Note", "Only mine", true, "Make this note private (only you can see it)");
    await expect(card(s.page, "Only mine").getByLabel("Private")).toBeVisible();
    await addNote(s.page, "General Note", "For both", false, "");
    await expect(card(t.page, "For both")).toBeVisible({ timeout: 20_000 });
    await expect(card(t.page, "Only mine")).toHaveCount(0);
    await expect(card(t.page, "Teacher only")).toBeVisible();

    await s.context.close();
    await t.context.close();
  });
});
