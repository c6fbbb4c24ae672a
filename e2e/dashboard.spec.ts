// The Dashboard, the students list and the teacher's news in Chromium against the real server, the teacher and
// the student in separate browser contexts: the Teacher ID made on the teacher's first visit links the student
// (typed with blanks around it); the student's view, navigation, the teacher's linked students and the
// students list follow live; a news item reaches the student's Studio News first, live, and goes when the
// student unlinks; a search without a match says so.
import type { Browser, BrowserContext, Page } from "@playwright/test";
import {
  Timestamp,
  addDoc,
  collection,
  deleteDoc,
  doc,
  getDoc,
  serverTimestamp,
  setDoc,
  updateDoc,
} from "@/backend/sdk/firestore";
import { getFunctions, httpsCallable } from "@/backend/sdk/functions";
import { expect, test } from "./fixtures";
import { account, signedInContext as signInAs } from "./people";
import { expectToast } from "./identity-fixtures";

// Signed in, with the clipboard open to the page (the Teacher ID's copy button).
async function signedInContext(
  browser: Browser,
  baseURL: string,
  email: string,
): Promise<{ context: BrowserContext; page: Page }> {
  const signedIn = await signInAs(browser, baseURL, email);
  await signedIn.context.grantPermissions(["clipboard-read", "clipboard-write"]);
  return signedIn;
}

const LIVE = { timeout: 20_000 };

test.describe("dashboards, students list and news", () => {
  test.setTimeout(240_000);

  test("a Teacher ID links a student and everything follows live", async ({ browser, baseURL }) => {
    const teacher = await account(baseURL!, "dash-teacher", "Tess Teacher", "teacher");
    const student = await account(baseURL!, "dash-student", "Sam Student", "student");
    // An older item, so the new one must come first.
    const lastMonth = new Date();
    lastMonth.setMonth(lastMonth.getMonth() - 1);
    await addDoc(collection(teacher.db, "newsItems"), {
      title: "Holiday hours",
      content: "Closed on Monday",
      itemDate: Timestamp.fromDate(lastMonth),
      authorUid: teacher.uid,
      authorName: "Tess Teacher",
      createdAt: serverTimestamp(),
      updatedAt: serverTimestamp(),
    });

    const t = await signedInContext(browser, baseURL!, teacher.email);
    const s = await signedInContext(browser, baseURL!, student.email);

    // The teacher's first visit makes the Teacher ID; copying it says so.
    await expect(t.page.getByRole("heading", { name: "Teacher Dashboard" })).toBeVisible(LIVE);
    const idBox = t.page.getByTestId("teacher-id");
    await expect(idBox).toHaveText(/^UVO-TCHR-[0-9A-Z]{7}$/, LIVE);
    const teacherId = (await idBox.textContent())!.trim();
    await t.page.getByRole("button", { name: "Copy Teacher ID" }).click();
    await expectToast(t.page, "Copied!", "");
    const linkedStudents = t.page.locator("#widget-linked-students");
    await expect(linkedStudents).toContainText("No students linked yet.", LIVE);
    await expect(t.page.locator("#widget-teacher-news")).toContainText("Holiday hours", LIVE);

    const roster = await t.context.newPage();
    await roster.goto("/teacher/students/");
    await expect(roster.getByText("Linked Students (0)")).toBeVisible(LIVE);
    await expect(roster.getByText("No students linked yet.")).toBeVisible();

    // The student, unlinked: no booking in the navigation; links with the ID typed with blanks around it.
    await expect(s.page.getByText("Connect to a teacher to unlock more features!")).toBeVisible(LIVE);
    await expect(s.page.locator('[data-tour-id="nav-/booking"]')).toHaveCount(0);
    await s.page.getByLabel("Teacher ID").fill(`  ${teacherId}  `);
    await s.page.getByRole("button", { name: "Link Account" }).click();
    await expectToast(s.page, "Success!", "You are now linked with Tess Teacher.");

    // Without a reload: the linked view, the navigation's entries, the teacher's lists.
    await expect(s.page.getByText("Your music journey with Tess Teacher.")).toBeVisible(LIVE);
    await expect(s.page.locator('[data-tour-id="nav-/booking"]')).toHaveCount(1, LIVE);
    await expect(s.page.locator("#widget-student-news")).toContainText("Holiday hours", LIVE);
    await expect(linkedStudents.getByTestId("linked-student")).toHaveCount(1, LIVE);
    await expect(linkedStudents).toContainText("Sam Student");
    await expect(roster.getByText("Linked Students (1)")).toBeVisible(LIVE);
    await expect(roster.getByTestId("student-row")).toContainText(student.email);

    // A search without a match, and the count that follows it.
    const search = roster.getByPlaceholder("Search students by name or email...");
    await search.fill("Nobody");
    await expect(roster.getByText('No students found matching "Nobody".')).toBeVisible();
    await expect(roster.getByText("Try a different search term or clear the search.")).toBeVisible();
    await expect(roster.getByText("Linked Students (0)")).toBeVisible();
    await search.fill("SAM");
    await expect(roster.getByText("Linked Students (1)")).toBeVisible();

    // The teacher posts news; it comes first on the student's dashboard, live.
    await roster.goto("/teacher/news/");
    await expect(roster.getByRole("heading", { name: "Manage News Feed" })).toBeVisible(LIVE);
    await expect(roster.getByTestId("news-item")).toHaveCount(1, LIVE);
    await roster.getByRole("button", { name: "Add News Item" }).click();
    const dialog = roster.getByRole("dialog");
    await expect(dialog.getByRole("heading", { name: "Add New News Item" })).toBeVisible();
    await dialog.getByLabel("Title").fill("Spring recital");
    await dialog.getByLabel("Content/Notes").fill("Saturday at 5pm.\nBring your music.");
    await dialog.getByRole("button", { name: "Add News Item" }).click();
    await expectToast(roster, "News Item Added", '"Spring recital" created.');
    await expect(roster.getByTestId("news-item").first()).toContainText("Spring recital", LIVE);
    const studentNews = s.page.getByTestId("student-news-item");
    await expect(studentNews).toHaveCount(2, LIVE);
    await expect(studentNews.first()).toContainText("Spring recital");
    await expect(studentNews.first()).toContainText("Bring your music.");
    await expect(t.page.getByTestId("teacher-news-item").first()).toContainText("Spring recital", LIVE);

    // The student unlinks: the teacher's news is gone from the student's dashboard, and the lists follow.
    await deleteDoc(doc(student.db, "studentTeacherLinks", student.uid));
    await expect(s.page.getByText("Spring recital")).toHaveCount(0, LIVE);
    await expect(s.page.getByText("Connect to a teacher to unlock more features!")).toBeVisible(LIVE);
    await expect(linkedStudents).toContainText("No students linked yet.", LIVE);

    await t.context.close();
    await s.context.close();
  });

  test("the teacher approves and declines requests on the dashboard; the student asks to cancel", async ({
    browser,
    baseURL,
  }) => {
    const teacher = await account(baseURL!, "dash-req-teacher", "Tara Teacher", "teacher");
    const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 9).toUpperCase().padEnd(7, "0")}`;
    await setDoc(doc(teacher.db, "teachers", teacher.uid), { name: "Tara Teacher", email: teacher.email, teacherId });
    const student = await account(baseURL!, "dash-req-student", "Rudi Student", "student");
    await httpsCallable(getFunctions(student.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });
    // Two free slots next week, both requested by the student.
    const day = new Date();
    day.setHours(0, 0, 0, 0);
    day.setDate(day.getDate() + 7);
    for (const [id, start] of [
      ["first", "09:00"],
      ["second", "11:00"],
    ]) {
      const ref = doc(teacher.db, "teacherAvailability", teacher.uid, "slots", id);
      await setDoc(ref, {
        teacherUid: teacher.uid,
        date: Timestamp.fromDate(day),
        startTime: start,
        endTime: start.replace(/^(\d\d)/, (h) => String(Number(h) + 1).padStart(2, "0")),
        isBooked: false,
        bookingStatus: "available",
        bookedByStudentUid: null,
        studentBookingNotes: null,
        cancellationRequestByStudentNote: null,
        studentRequestedCancellationAt: null,
        createdAt: serverTimestamp(),
        updatedAt: serverTimestamp(),
      });
      await updateDoc(doc(student.db, "teacherAvailability", teacher.uid, "slots", id), {
        isBooked: true,
        bookingStatus: "pending_teacher_approval",
        bookedByStudentUid: student.uid,
        studentBookingNotes: id === "first" ? "Scales please" : "",
        updatedAt: serverTimestamp(),
      });
    }

    const t = await signedInContext(browser, baseURL!, teacher.email);
    const s = await signedInContext(browser, baseURL!, student.email);
    const requests = t.page.locator("#widget-requested-bookings");
    await expect(requests.getByText("Requested Bookings (2)")).toBeVisible(LIVE);
    await expect(requests.getByTestId("requested-booking").first()).toContainText("Rudi Student - ");
    await expect(requests.getByTestId("requested-booking").first()).toContainText("Notes: Scales please");
    const lessons = s.page.locator("#widget-upcoming-lessons");
    await expect(lessons.getByTestId("upcoming-lesson")).toHaveCount(2, LIVE);
    await expect(lessons.getByText("Pending")).toHaveCount(2);

    await requests.getByTestId("requested-booking").first().getByRole("button", { name: "Approve" }).click();
    await expectToast(t.page, "Request Approved", "Lesson for Rudi Student confirmed.");
    await expect(requests.getByText("Requested Bookings (1)")).toBeVisible(LIVE);
    await expect(lessons.getByText("Confirmed")).toBeVisible(LIVE);

    await requests.getByRole("button", { name: "Decline" }).click();
    const dialog = t.page.getByRole("dialog");
    await expect(dialog.getByText("Reason for declining (optional).")).toBeVisible();
    await dialog.getByRole("button", { name: "Confirm Decline" }).click();
    await expectToast(t.page, "Request Declined", "Request from Rudi Student declined. Credit refunded.");
    await expect(requests.getByText("No pending requests.")).toBeVisible(LIVE);
    await expect(lessons.getByText("Declined: Declined by teacher.")).toBeVisible(LIVE);
    expect((await getDoc(doc(student.db, "users", student.uid))).data()?.lessonsRemaining).toBe(1);

    // The confirmed lesson: the student asks to cancel it.
    await lessons.getByRole("button", { name: "Cancel" }).click();
    const cancel = s.page.getByRole("dialog");
    await expect(cancel.getByRole("heading", { name: "Request Lesson Cancellation" })).toBeVisible();
    await cancel.getByLabel("Reason (Optional)").fill("Away that day");
    await cancel.getByRole("button", { name: "Submit Request" }).click();
    await expectToast(s.page, "Cancellation Requested", "Request sent to teacher.");
    await expect(lessons.getByRole("button", { name: "Cancel" })).toHaveCount(0, LIVE);
    const first = (await getDoc(doc(teacher.db, "teacherAvailability", teacher.uid, "slots", "first"))).data();
    expect(first).toMatchObject({
      bookingStatus: "pending_student_cancellation",
      cancellationRequestByStudentNote: "Away that day",
    });

    await t.context.close();
    await s.context.close();
  });

  test("students and signed-in non-teachers are turned away from the teacher screens", async ({ browser, baseURL }) => {
    const student = await account(baseURL!, "dash-denied", "Dee Student", "student");
    const s = await signedInContext(browser, baseURL!, student.email);
    await s.page.goto("/teacher/news/");
    await expectToast(s.page, "Access Denied", "You must be a teacher to manage news.", "destructive");
    await expect(s.page).toHaveURL(/\/dashboard\/?$/, LIVE);
    await s.page.goto("/teacher/students/");
    await expect(s.page).toHaveURL(/\/dashboard\/?$/, LIVE);
    await s.context.close();
  });
});
