// Lessons in Chromium against the real server, the teacher and a linked student in separate browser contexts:
// a block of slots, a request with the last credit, a live decline with its refund, a four-week request over
// partly free weeks, a cancellation request rejected then confirmed, a booking for a student at zero credits,
// and the bulk cancellation with its refunds.
import type { Page } from "@playwright/test";
import { addDays, addWeeks, format, isSameDay, startOfDay, startOfWeek } from "date-fns";
import {
  Timestamp,
  collection,
  doc,
  getDoc,
  increment,
  serverTimestamp,
  setDoc,
  updateDoc,
} from "@/backend/sdk/firestore";
import { getFunctions, httpsCallable } from "@/backend/sdk/functions";
import { expect, test } from "./fixtures";
import { TIME_ZONE, account, signedInContext } from "./people";
import { expectToast, type NodeClient } from "./identity-fixtures";

process.env.TZ = TIME_ZONE;

/** Clicks `day` in the calendar named `label`, stepping months forward as needed. */
async function pickDay(page: Page, label: string, day: Date) {
  const calendar = page.getByRole("group", { name: label });
  await expect(calendar).toBeVisible({ timeout: 30_000 });
  const cell = calendar.locator(`button[data-day="${format(day, "yyyy-MM-dd")}"]`);
  for (let i = 0; i < 3 && !(await cell.isVisible()); i++)
    await calendar.getByRole("button", { name: "Next month" }).click();
  // A day shown from the neighbouring month appears twice at most; take the enabled one.
  await cell.and(page.locator(":enabled")).first().click();
}

const row = (page: Page, times: string) => page.getByTestId("slot-row").filter({ hasText: times });

async function seedSlot(teacher: NodeClient, day: Date, startTime: string, endTime: string) {
  await setDoc(doc(collection(teacher.db, "teacherAvailability", teacher.uid, "slots")), {
    teacherUid: teacher.uid,
    date: Timestamp.fromDate(startOfDay(day)),
    startTime,
    endTime,
    isBooked: false,
    bookingStatus: "available",
    createdAt: serverTimestamp(),
    updatedAt: serverTimestamp(),
  });
}

async function credits(teacher: NodeClient, studentUid: string) {
  const d = (await getDoc(doc(teacher.db, "users", studentUid))).data() as {
    lessonsRemaining: number;
    lessonCreditHistory: { description: string; amountChange: number }[];
  };
  return d;
}

test.describe("lesson booking between a teacher and a linked student", () => {
  test.setTimeout(300_000);

  test("blocks, requests, declines, weeks, cancellations, bookings for a student and bulk cancellation", async ({
    browser,
    baseURL,
  }) => {
    const teacher = await account(baseURL!, "booking-teacher", "Tess Teacher", "teacher");
    const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 8).toUpperCase()}`;
    await setDoc(doc(teacher.db, "teachers", teacher.uid), { name: "Tess Teacher", email: teacher.email, teacherId });
    const student = await account(baseURL!, "booking-student", "Sam Student", "student");
    await httpsCallable(getFunctions(student.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });
    await updateDoc(doc(teacher.db, "users", student.uid), { lessonsRemaining: increment(1) });

    const day = startOfDay(addDays(new Date(), 2));
    const t = await signedInContext(browser, baseURL!, teacher.email);
    const s = await signedInContext(browser, baseURL!, student.email);

    // The teacher adds 09:00-11:00 in hours: two slots.
    await t.page.goto("/booking/");
    await expect(t.page.getByRole("heading", { name: "Manage & Book Lessons" })).toBeVisible({ timeout: 30_000 });
    await pickDay(t.page, "Availability calendar", day);
    await t.page.getByLabel("Block Start Time").fill("09:00");
    await t.page.getByLabel("Block End Time").fill("11:00");
    await t.page.getByLabel("Slot Duration").selectOption("60");
    await t.page.getByRole("button", { name: "Add Block" }).click();
    await expectToast(t.page, "Success", "2 availability slot(s) added.");
    await expect(t.page.getByTestId("slot-row")).toHaveCount(2);

    // The student requests 09:00 with the one credit.
    await s.page.goto("/booking/");
    const badge = s.page.getByTestId("credits-badge");
    await expect(badge).toContainText("Lesson Credits: 1", { timeout: 30_000 });
    await pickDay(s.page, "Booking calendar", day);
    await s.page.getByLabel("Available Time Slots").selectOption({ label: "09:00 - 10:00" });
    await s.page.getByRole("button", { name: "Submit Lesson Request(s)" }).click();
    await expectToast(
      s.page,
      "Request Submitted!",
      "Your lesson request has been submitted for approval. 1 credit deducted. Notes: None",
    );
    await expect(badge).toContainText("Lesson Credits: 0");

    // The teacher sees it at once and declines; the student's credit comes back live, with its ledger entry.
    await expect(row(t.page, "09:00 - 10:00")).toContainText("Pending Your Approval");
    await row(t.page, "09:00 - 10:00").getByRole("button", { name: "Decline" }).click();
    await t.page.getByRole("dialog").getByLabel("Reason (Optional)").fill("Away that day");
    await t.page.getByRole("dialog").getByRole("button", { name: "Decline" }).click();
    await expectToast(t.page, "Request Declined", "Request from Sam Student declined. Credit refunded.");
    await expect(badge).toContainText("Lesson Credits: 1");
    const afterDecline = await credits(teacher, student.uid);
    expect(afterDecline.lessonCreditHistory.map((e) => `${e.amountChange} ${e.description}`)).toEqual([
      `-1 Lesson requested with Tess Teacher on ${format(day, "MMM d, yyyy")} at 09:00`,
      `1 Lesson request for ${format(day, "MMM d, yyyy")} at 09:00 declined by teacher. Credit refunded.`,
    ]);

    // Four weeks of 14:00 where only weeks 1 and 3 have that slot.
    await seedSlot(teacher, day, "14:00", "15:00");
    await seedSlot(teacher, addWeeks(day, 2), "14:00", "15:00");
    await s.page.reload();
    await pickDay(s.page, "Booking calendar", day);
    await s.page.getByLabel("Available Time Slots").selectOption({ label: "14:00 - 15:00" });
    await s.page.getByLabel("Request multiple weeks?").click();
    await s.page.getByLabel("Number of weeks (up to 4)").selectOption("4");
    await s.page.getByRole("button", { name: "Submit Lesson Request(s)" }).click();
    await expectToast(
      s.page,
      "Request Submitted!",
      `2 lesson request(s) sent for approval. 2 credit(s) deducted. Details: Week 2 (${format(addWeeks(day, 1), "MMM d")}): Slot not available.; Week 4 (${format(addWeeks(day, 3), "MMM d")}): Slot not available.`,
    );
    await expect(badge).toContainText("Lesson Credits: -1");

    // The teacher approves week 1; the student asks to cancel; the teacher rejects, then confirms a second ask.
    await t.page.reload();
    await pickDay(t.page, "Availability calendar", day);
    await row(t.page, "14:00 - 15:00").getByRole("button", { name: "Approve" }).click();
    await expectToast(t.page, "Request Approved", "Lesson for Sam Student confirmed.");
    const lesson = s.page.getByTestId("upcoming-lesson").filter({ hasText: "@ 14:00-15:00" }).first();
    for (const answer of ["Reject", "Confirm"] as const) {
      await lesson.getByRole("button", { name: "Request Cancel" }).click();
      await s.page.getByRole("dialog").getByLabel("Reason (Optional)").fill("Sick");
      await s.page.getByRole("dialog").getByRole("button", { name: "Submit Request" }).click();
      await expectToast(s.page, "Cancellation Requested", "Request sent to teacher.");
      await expect(row(t.page, "14:00 - 15:00")).toContainText("Pending Student Cancellation");
      await row(t.page, "14:00 - 15:00").getByRole("button", { name: answer }).click();
      if (answer === "Reject") {
        await expectToast(
          t.page,
          "Cancellation Rejected",
          `Booking for 14:00 on ${format(day, "MMM d")} remains active.`,
        );
        await expect(lesson).toContainText("Confirmed");
      } else {
        await expectToast(
          t.page,
          "Cancellation Confirmed",
          `Booking for 14:00 on ${format(day, "MMM d")} cancelled by student.`,
        );
      }
    }
    await expect(row(t.page, "14:00 - 15:00")).toContainText("Cancelled by student (confirmed).");

    // At zero credits the teacher books 10:00 for the student: "Low Credits" first, then -1.
    await updateDoc(doc(teacher.db, "users", student.uid), { lessonsRemaining: increment(1) });
    await t.page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { seenToasts: string[] }).seenToasts = seen;
      new MutationObserver(() => {
        document.querySelectorAll("li").forEach((li) => {
          const text = li.innerText;
          if (!seen.includes(text)) seen.push(text);
        });
      }).observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    await row(t.page, "10:00 - 11:00").getByRole("button", { name: "Book for Student" }).click();
    await t.page.getByRole("dialog").getByLabel("Select Student").selectOption({ label: "Sam Student" });
    await t.page.getByRole("dialog").getByRole("button", { name: "Confirm" }).click();
    await expectToast(t.page, "Booking Confirmed!", "Lesson booked for Sam Student. Student credit balance now: -1.");
    const seen = await t.page.evaluate(() => (window as unknown as { seenToasts: string[] }).seenToasts);
    expect(
      seen.some(
        (x) =>
          x.includes("Low Credits") &&
          x.includes("Sam Student has 0 credits. Booking may result in a negative balance."),
      ),
    ).toBe(true);
    expect((await credits(teacher, student.uid)).lessonsRemaining).toBe(-1);
    await expect(row(t.page, "10:00 - 11:00")).toContainText("Booked by: Sam Student");

    // Bulk cancellation: the confirmed 10:00 and the pending week-3 request, both refunded.
    await t.page.getByLabel("Select Student to Cancel All Future Bookings").selectOption({ label: "Sam Student" });
    await t.page.getByRole("button", { name: "Cancel All Future Bookings for Selected Student" }).click();
    await t.page.getByRole("button", { name: "Yes, cancel all bookings" }).click();
    await expectToast(
      t.page,
      "Bookings Cancelled",
      "All 2 future booking(s) for Sam Student have been cancelled. 2 credit(s) refunded.",
    );
    await expect(badge).toContainText("Lesson Credits: 1");
    expect((await credits(teacher, student.uid)).lessonsRemaining).toBe(1);

    await s.context.close();
    await t.context.close();
  });

  test("a student without booking sees the disabled notice, and an unlinked student the link card", async ({
    browser,
    baseURL,
  }) => {
    const off = await account(baseURL!, "booking-off", "Olive Off", "student");
    const unlinked = await signedInContext(browser, baseURL!, off.email);
    await unlinked.page.goto("/booking/");
    await expect(unlinked.page.getByRole("heading", { name: "Link Your Account" })).toBeVisible({ timeout: 30_000 });
    await expect(
      unlinked.page.getByText("To book lessons, please first link your account to your teacher through the Dashboard."),
    ).toBeVisible();

    const teacher = await account(baseURL!, "booking-teacher2", "Tina Teacher", "teacher");
    const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 8).toUpperCase()}`;
    await setDoc(doc(teacher.db, "teachers", teacher.uid), { name: "Tina Teacher", email: teacher.email, teacherId });
    await httpsCallable(getFunctions(off.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });
    await updateDoc(doc(teacher.db, "users", off.uid), { "preferences.featureFlags.bookingEnabled": false });
    await unlinked.page.reload();
    await expect(unlinked.page.getByText("Booking Feature Disabled", { exact: true })).toBeVisible({ timeout: 30_000 });
    await expect(
      unlinked.page.getByText(
        "The lesson booking system is currently disabled for your account. Please contact your teacher if you have questions.",
      ),
    ).toBeVisible();
    await unlinked.context.close();
  });
  test("the planner lists confirmed lessons by day and by week, for all students or one", async ({
    browser,
    baseURL,
  }) => {
    const teacher = await account(baseURL!, "planner-teacher", "Pat Planner", "teacher");
    const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 8).toUpperCase()}`;
    await setDoc(doc(teacher.db, "teachers", teacher.uid), { name: "Pat Planner", email: teacher.email, teacherId });
    const student = await account(baseURL!, "planner-student", "Lee Learner", "student");
    await httpsCallable(getFunctions(student.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });
    const today = startOfDay(new Date());
    const monday = startOfWeek(today, { weekStartsOn: 1 });
    const otherDay = isSameDay(monday, today) ? addDays(monday, 6) : monday;
    const lesson = (day: Date, startTime: string, status: string) =>
      setDoc(doc(collection(teacher.db, "teacherAvailability", teacher.uid, "slots")), {
        teacherUid: teacher.uid,
        date: Timestamp.fromDate(day),
        startTime,
        endTime: startTime.replace(":00", ":45"),
        isBooked: true,
        bookingStatus: status,
        bookedByStudentUid: student.uid,
        studentBookingNotes: "Bring the etude",
      });
    await lesson(today, "10:00", "confirmed");
    await lesson(today, "12:00", "pending_teacher_approval");
    await lesson(otherDay, "08:00", "confirmed");

    const t = await signedInContext(browser, baseURL!, teacher.email);
    await t.page.goto("/teacher/planner/");
    await expect(t.page.getByRole("heading", { name: "Lesson Planner" })).toBeVisible({ timeout: 30_000 });
    const lessons = t.page.getByTestId("planner-lesson");
    await expect(lessons).toHaveCount(1, { timeout: 30_000 });
    await expect(lessons.first()).toContainText("10:00 - 10:45");
    await expect(lessons.first()).toContainText("Student: Lee Learner");
    await expect(lessons.first()).toContainText("Notes: Bring the etude");

    await t.page.getByRole("tab", { name: "Weekly" }).click();
    await expect(
      t.page.getByText(
        `Showing bookings for the week of ${format(monday, "MMM d")} - ${format(addDays(monday, 6), "MMM d, yyyy")}.`,
      ),
    ).toBeVisible();
    await expect(lessons).toHaveCount(2);
    await expect(lessons.first()).toContainText(
      `${format(isSameDay(monday, today) ? today : monday, "EEE, MMM d")} - `,
    );

    await t.page.getByLabel("Student filter").selectOption({ label: "Lee Learner" });
    await expect(t.page.getByText("Filtered for: Lee Learner")).toBeVisible();
    await expect(lessons).toHaveCount(2);
    await t.context.close();
  });
});
