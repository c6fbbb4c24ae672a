// The Settings screen's calendar section in Chromium against the real server: a student turns the feed on,
// copies the address, and the address answers an iCalendar feed holding the lesson the teacher just booked
// for them (written through the SDK as the teacher); resetting the address retires the old one; the reminder
// choice is kept.
import { Timestamp, doc, serverTimestamp, setDoc } from "@/backend/sdk/firestore";
import { getFunctions, httpsCallable } from "@/backend/sdk/functions";
import { expect, test } from "./fixtures";
import { PASSWORD, TIME_ZONE, account } from "./people";
import { expectToast } from "./identity-fixtures";

/** The instant of local midnight in `TIME_ZONE` of the calendar day `days` after today (UTC). */
function localMidnight(days: number): Date {
  const day = new Date(Date.now() + days * 86_400_000);
  const [y, m, d] = [day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate()];
  const parts = new Intl.DateTimeFormat("en-GB", {
    timeZone: TIME_ZONE,
    hourCycle: "h23",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
  });
  for (let offsetHours = -14; offsetHours <= 14; offsetHours++) {
    const candidate = new Date(Date.UTC(y, m, d) - offsetHours * 3_600_000);
    const p = Object.fromEntries(parts.formatToParts(candidate).map((x) => [x.type, x.value]));
    if (p.hour === "00" && p.minute === "00" && Number(p.day) === d) return candidate;
  }
  throw new Error("no local midnight found");
}

/** 20261216T090000Z */
function icalUtc(date: Date): string {
  return date
    .toISOString()
    .replace(/[-:]/g, "")
    .replace(/\.\d{3}Z$/, "Z");
}

test.describe("calendar feed on the Settings screen", () => {
  test.setTimeout(180_000);

  test("turning the feed on shows an address that answers the lesson just booked", async ({ browser, baseURL }) => {
    const teacher = await account(baseURL!, "cal-teacher", "Tess Teacher", "teacher");
    const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 8).toUpperCase()}`;
    await setDoc(doc(teacher.db, "teachers", teacher.uid), { name: "Tess Teacher", email: teacher.email, teacherId });
    const student = await account(baseURL!, "cal-student", "Sam Student", "student");
    await httpsCallable(getFunctions(student.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });

    const context = await browser.newContext({ baseURL, timezoneId: TIME_ZONE });
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: baseURL });
    const page = await context.newPage();
    await page.goto("/auth/login/");
    await page.getByLabel("Email Address").first().fill(student.email);
    await page.getByLabel("Password").first().fill(PASSWORD);
    await page.getByRole("button", { name: "Sign In", exact: true }).click();
    await expect(page).toHaveURL(/\/dashboard\/?$/, { timeout: 30_000 });

    await page.goto("/settings/");
    const section = page.getByTestId("calendar-feed-settings");
    await expect(section.getByRole("heading", { name: "Calendar & Reminders" })).toBeVisible({ timeout: 30_000 });
    const feedSwitch = section.getByRole("switch", { name: "Calendar feed" });
    await expect(feedSwitch).not.toBeChecked();
    await expect(section.getByLabel("Lesson reminders")).toHaveValue("24h");
    await expect(section.getByLabel("Subscription address")).toHaveCount(0);

    await feedSwitch.click();
    await expectToast(page, "Calendar Feed On", "Subscribe to the address below in your calendar app.");
    const addressField = section.getByLabel("Subscription address");
    await expect(addressField).toHaveValue(/\/v1\/calendar\/feed\/[A-Za-z0-9_-]{43}\.ics$/);
    const address = await addressField.inputValue();
    expect(address.startsWith(baseURL!)).toBe(true);
    await section.getByRole("button", { name: "Copy" }).click();
    await expectToast(page, "Address Copied", "Paste it into your calendar app to subscribe.");
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(address);

    // The teacher books a lesson for the student, 10:00 to 11:00 Berlin time a week from now.
    const day = localMidnight(7);
    const slotId = `e2eLesson${Date.now().toString(36)}`;
    await setDoc(doc(teacher.db, "teacherAvailability", teacher.uid, "slots", slotId), {
      teacherUid: teacher.uid,
      date: Timestamp.fromDate(day),
      startTime: "10:00",
      endTime: "11:00",
      isBooked: true,
      bookingStatus: "confirmed",
      bookedByStudentUid: student.uid,
      studentBookingNotes: "bring the etude",
      createdAt: serverTimestamp(),
      updatedAt: serverTimestamp(),
    });

    const feed = await fetch(address);
    expect(feed.status).toBe(200);
    expect(feed.headers.get("content-type")).toBe("text/calendar; charset=utf-8");
    const text = await feed.text();
    expect(text).toContain("BEGIN:VCALENDAR");
    const event = text.split("BEGIN:VEVENT").find((e) => e.includes(`UID:${slotId}@uvo-studio`));
    expect(event, text).toBeDefined();
    expect(event).toContain(`DTSTART:${icalUtc(new Date(day.getTime() + 10 * 3_600_000))}`);
    expect(event).toContain(`DTEND:${icalUtc(new Date(day.getTime() + 11 * 3_600_000))}`);
    expect(event).toContain("STATUS:CONFIRMED");
    expect(event).toContain("SUMMARY:Lesson with Tess Teacher");
    expect(text).not.toContain("bring the etude");
    expect(text).not.toContain(student.email);

    // A new address retires the old one.
    await section.getByRole("button", { name: "Reset address" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Reset address" }).click();
    await expectToast(page, "Address Reset", "The old address no longer works. Subscribe again with the new one.");
    await expect(addressField).not.toHaveValue(address);
    const renewed = await addressField.inputValue();
    expect((await fetch(address)).status).toBe(404);
    expect(await (await fetch(renewed)).text()).toContain(`UID:${slotId}@uvo-studio`);

    // The reminder choice is kept across visits.
    await section.getByLabel("Lesson reminders").selectOption("2h");
    await expectToast(page, "Reminders Updated", "Lesson reminders: 2 hours before.");
    await page.reload();
    await expect(page.getByTestId("calendar-feed-settings").getByLabel("Lesson reminders")).toHaveValue("2h", {
      timeout: 30_000,
    });
    await expect(page.getByTestId("calendar-feed-settings").getByLabel("Subscription address")).toHaveValue(renewed);
    await context.close();
  });
});
