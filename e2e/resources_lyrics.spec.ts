// Resources and the Lyric tool in Chromium against the real server, with several people in their own browser
// contexts: a linked student's suggestion reaches the teacher's review queue live and comes back approved with
// the video player; an unlinked student's resource stays private; unsafe links are refused; lyric searches
// against the fake provider fill the history.
import type { Browser, Page } from "@playwright/test";
import { Timestamp, doc, getDoc, serverTimestamp, setDoc } from "@/backend/sdk/firestore";
import { getFunctions, httpsCallable } from "@/backend/sdk/functions";
import { newUserProfile } from "@/data/defaults";
import { lyricsFor } from "./fake-lyrics-provider";
import { expect, test } from "./fixtures";
import { expectToast, nodeClient, uniqueEmail, type NodeClient } from "./identity-fixtures";

const PASSWORD = "correct horse battery";
const VIDEO_ID = "dQw4w9WgXcQ";

interface Person {
  email: string;
  name: string;
  client: NodeClient;
}

async function person(baseURL: string, label: string, name: string, role: "student" | "teacher"): Promise<Person> {
  const email = uniqueEmail(label);
  const client = await nodeClient(baseURL, email, PASSWORD, { displayName: name });
  await setDoc(
    doc(client.db, `users/${client.uid}`),
    newUserProfile({ role, signUpName: name, email }, serverTimestamp(), (d) => Timestamp.fromDate(d)),
  );
  return { email, name, client };
}

async function linkedPair(baseURL: string): Promise<{ teacher: Person; student: Person }> {
  const teacher = await person(baseURL, "teacher", "Tess Teacher", "teacher");
  const teacherId = `UVO-TCHR-${Math.random().toString(36).slice(2, 8).toUpperCase()}`;
  await setDoc(doc(teacher.client.db, `teachers/${teacher.client.uid}`), {
    name: teacher.name,
    email: teacher.email,
    teacherId,
    createdAt: serverTimestamp(),
  });
  const student = await person(baseURL, "student", "Sam Student", "student");
  await httpsCallable(getFunctions(student.client.auth.app, "europe-west1"), "linkToTeacher")({ teacherId });
  return { teacher, student };
}

async function signedInPage(browser: Browser, baseURL: string, who: Person): Promise<Page> {
  const context = await browser.newContext({ baseURL, timezoneId: "Europe/Berlin", locale: "en-GB" });
  const page = await context.newPage();
  await page.goto("/auth/login/");
  await page.getByLabel("Email Address").first().fill(who.email);
  await page.getByLabel("Password").first().fill(PASSWORD);
  await page.getByRole("button", { name: "Sign In", exact: true }).click();
  await expect(page).toHaveURL(/\/dashboard\/?$/, { timeout: 30_000 });
  return page;
}

async function openResources(page: Page) {
  await page.goto("/resources/");
  await expect(page.getByRole("heading", { name: "Resources", exact: true })).toBeVisible({ timeout: 30_000 });
}

async function fillResource(page: Page, title: string, url: string, labels = "") {
  const dialog = page.getByRole("dialog");
  await dialog.getByLabel("Title").fill(title);
  await dialog.getByLabel("URL (Optional)").fill(url);
  if (labels) await dialog.getByLabel("Labels (comma-separated, lowercase)").fill(labels);
  return dialog;
}

const card = (page: Page, title: string) =>
  page.getByTestId("resource-card").filter({ has: page.getByRole("heading", { name: title }) });

test.describe("resources", () => {
  test.setTimeout(240_000);

  test("a linked student's video suggestion is reviewed live, approved and shown with its player; unsafe links and unlinked students' resources stay out", async ({
    browser,
    baseURL,
  }) => {
    const { teacher, student } = await linkedPair(baseURL!);
    const loner = await person(baseURL!, "loner", "Olly Alone", "student");
    const teacherPage = await signedInPage(browser, baseURL!, teacher);
    const studentPage = await signedInPage(browser, baseURL!, student);
    const lonerPage = await signedInPage(browser, baseURL!, loner);

    await openResources(teacherPage);
    const queueTitle = teacherPage.getByRole("heading", { name: /^Pending Approval \(\d+\)$/ });
    await expect(queueTitle).toBeVisible();
    const before = Number((await queueTitle.textContent())!.match(/\((\d+)\)/)![1]);

    // The student suggests a shared video (the private box is preset on for students).
    await openResources(studentPage);
    await studentPage.getByRole("button", { name: "Submit", exact: true }).click();
    let dialog = await fillResource(
      studentPage,
      "Blues Shuffle",
      `https://www.youtube.com/watch?v=${VIDEO_ID}`,
      "Blues, Guitar ,blues",
    );
    await expect(dialog.getByRole("checkbox", { name: "Make this resource private" })).toBeChecked();
    await dialog.getByRole("checkbox", { name: "Make this resource private" }).click();
    await dialog.getByRole("button", { name: "Submit Resource" }).click();
    await expectToast(studentPage, "Resource Submitted", 'Resource "Blues Shuffle" submitted for review.');

    // The teacher's queue follows at once.
    await expect(queueTitle).toHaveText(`Pending Approval (${before + 1})`);
    const pending = teacherPage.getByTestId("pending-resource").filter({ hasText: "Blues Shuffle" });
    await expect(pending).toContainText("Type: Youtube Video | Submitted by: Sam Student (student)");
    await expect(pending).toContainText("blues");
    await pending.getByRole("button", { name: "Approve", exact: true }).click();
    await expectToast(teacherPage, "Resource Approved", "The resource is now available to all users.");
    await expect(queueTitle).toHaveText(`Pending Approval (${before})`);
    await expect(card(teacherPage, "Blues Shuffle")).toContainText("Approved by: Tess Teacher");

    // Students see other students' resources only with "Show from students" on (off by default).
    await expect(card(studentPage, "Blues Shuffle")).toHaveCount(0);
    await studentPage.getByRole("button", { name: "Filters & View" }).click();
    await studentPage.getByRole("switch", { name: "Show from students" }).click();
    await studentPage.keyboard.press("Escape");
    const approved = card(studentPage, "Blues Shuffle");
    await expect(approved).toContainText("By: Sam Student (student) | Type: Youtube Video | Approved by: Tess Teacher");
    await expect(approved.locator("iframe")).toHaveAttribute("src", `https://www.youtube.com/embed/${VIDEO_ID}`);
    const stored = await getDoc(doc(student.client.db, `resources/${await resourceIdOf(student, "Blues Shuffle")}`));
    expect(stored.data()).toMatchObject({
      type: "youtube_video",
      labels: ["blues", "blues", "guitar"],
      status: "approved",
      approvedByUid: teacher.client.uid,
    });

    // A link that only contains a YouTube-like part is refused with the form's message.
    await studentPage.getByRole("button", { name: "Submit", exact: true }).click();
    dialog = await fillResource(studentPage, "Sneaky", `javascript:alert(1)//youtu.be/${VIDEO_ID}`);
    const alerts: string[] = [];
    studentPage.once("dialog", (shown) => {
      alerts.push(shown.message());
      void shown.accept();
    });
    await dialog.getByRole("button", { name: "Submit Resource" }).click();
    await expect
      .poll(() => alerts)
      .toEqual(["Invalid URL. Please enter a valid URL (http://, https://, or YouTube link)."]);
    await expect(dialog).toBeVisible();
    await dialog.getByRole("button", { name: "Cancel" }).click();

    // A student without a teacher can only keep private resources, which nobody else sees.
    await openResources(lonerPage);
    await lonerPage.getByRole("button", { name: "Submit", exact: true }).click();
    dialog = await fillResource(lonerPage, "My Secret Scales", "https://example.com/scales");
    const privateBox = dialog.getByRole("checkbox", { name: "Make this resource private" });
    await expect(privateBox).toBeChecked();
    await expect(privateBox).toBeDisabled();
    await dialog.getByRole("button", { name: "Submit Resource" }).click();
    await expectToast(lonerPage, "Resource Submitted", 'Resource "My Secret Scales" saved as a private resource.');
    await expect(card(lonerPage, "My Secret Scales")).toContainText("Private");
    await expect(card(lonerPage, "My Secret Scales").getByRole("link", { name: "Open Link" })).toHaveAttribute(
      "href",
      "https://example.com/scales",
    );

    await teacherPage.reload();
    await expect(card(teacherPage, "Blues Shuffle")).toBeVisible({ timeout: 30_000 });
    await expect(card(teacherPage, "My Secret Scales")).toHaveCount(0);
    await expect(card(studentPage, "My Secret Scales")).toHaveCount(0);
    await expect(teacherPage.getByTestId("pending-resource").filter({ hasText: "My Secret Scales" })).toHaveCount(0);

    for (const p of [teacherPage, studentPage, lonerPage]) await p.context().close();
  });
});

async function resourceIdOf(owner: Person, title: string): Promise<string> {
  const { collection, getDocs, query, where } = await import("@/backend/sdk/firestore");
  const snap = await getDocs(
    query(collection(owner.client.db, "resources"), where("submittedByUid", "==", owner.client.uid)),
  );
  const found = snap.docs.find((d) => d.data().title === title);
  if (!found) throw new Error(`no resource "${title}"`);
  return found.id;
}

test.describe("lyric tool", () => {
  test.setTimeout(240_000);

  test("a search shows the lyrics and adds a history entry; after eleven searches ten are listed, newest first, all stored", async ({
    browser,
    baseURL,
  }) => {
    const student = await person(baseURL!, "lyrics", "Lyra Listener", "student");
    const page = await signedInPage(browser, baseURL!, student);
    await page.goto("/lyrics/");
    await expect(page.getByRole("heading", { name: "AI Lyric Tool" })).toBeVisible({ timeout: 30_000 });
    await expect(page.getByText("No search history yet.")).toBeVisible();

    // The form's checks: an empty title, then a blank one (refused without asking the server).
    await page.getByRole("button", { name: "Search Lyrics" }).click();
    await expect(page.getByText("Song title is required.")).toBeVisible();
    await page.getByLabel("Song Title").fill("   ");
    await page.getByRole("button", { name: "Search Lyrics" }).click();
    await expectToast(page, "Error Fetching Lyrics", "Song title cannot be empty.", "destructive");
    await page.getByLabel("Song Title").fill("Unknown Tune");
    await page.getByRole("button", { name: "Search Lyrics" }).click();
    await expectToast(page, "Error Fetching Lyrics", "No lyrics found for this song.", "destructive");

    const entries = page.getByTestId("lyric-history-entry");
    const search = async (title: string, artist = "") => {
      await page.getByLabel("Song Title").fill(title);
      await page.getByLabel("Artist Name (Optional)").fill(artist);
      await page.getByRole("button", { name: "Search Lyrics" }).click();
      await expect(entries.first().getByRole("button").first()).toContainText(title, { timeout: 30_000 });
    };

    await search("Yesterday", "The Beatles");
    await expect(entries).toHaveCount(1);
    await expect(entries.first()).toContainText("Yesterday - The Beatles");
    await expect(entries.first().locator("pre")).toHaveText(lyricsFor("Yesterday"));
    await expect(entries.first()).toContainText("Searched on ");
    await expect(entries.first().getByRole("button", { name: "Copy Lyrics" })).toBeVisible();

    for (let i = 2; i <= 11; i++) await search(`Song ${i}`);
    await expect(entries).toHaveCount(10);
    await expect(entries.first()).toContainText("Song 11");
    await expect(entries.last()).toContainText("Song 2");
    await expect(page.getByTestId("lyric-history")).not.toContainText("Yesterday");
    // Only the first entry is open.
    await expect(page.locator("[data-testid=lyric-history-entry] pre")).toHaveCount(1);

    const stored = (await getDoc(doc(student.client.db, `users/${student.client.uid}`))).data()!.lyricSearchHistory as {
      songTitle: string;
    }[];
    expect(stored.map((e) => e.songTitle)).toEqual([
      "Yesterday",
      ...Array.from({ length: 10 }, (_, i) => `Song ${i + 2}`),
    ]);
    await page.context().close();
  });
});
