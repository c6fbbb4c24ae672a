// Top Charts in Chromium against the real server: a student opts in from Settings and appears on the linked
// teacher's leaderboard with a coin breakdown; a linked student who has not opted in is not listed and sees the
// coming-soon card; a student without a teacher sees the join card.
import { expect, expectToast, test } from "./identity-fixtures";
import { earn, link, makeStudent, makeTeacher, signIn, TIME_ZONE } from "./store-fixtures";

test.use({ timezoneId: TIME_ZONE });

test("an opted-in student is on the teacher's leaderboard; the others see their cards", async ({
  browser,
  baseURL,
}) => {
  test.setTimeout(180_000);
  const teacher = await makeTeacher(baseURL!, "Tess Teacher");
  const keen = await makeStudent(baseURL!, "Kim Keen");
  const shy = await makeStudent(baseURL!, "Sid Shy");
  const alone = await makeStudent(baseURL!, "Una Alone");
  await link(keen, teacher.teacherId);
  await link(shy, teacher.teacherId);
  await earn(keen, [
    ["masterSong", "Song 1"],
    ["addNote", "Note 1"],
  ]);
  await earn(shy, [
    ["masterSong", "Song 1"],
    ["masterSong", "Song 2"],
  ]);

  // Kim opts in from Settings (off by default).
  const keenPage = await signIn(browser, baseURL!, keen.email);
  await keenPage.goto("/settings/");
  const optIn = keenPage.getByRole("switch", { name: "Show me on the Top Charts" });
  await expect(optIn).toHaveAttribute("aria-checked", "false", { timeout: 20_000 });
  await optIn.click();
  await expectToast(keenPage, "Preferences Updated", "You now appear on your studio's Top Charts.");

  const teacherPage = await signIn(browser, baseURL!, teacher.email);
  await teacherPage.goto("/top-charts/");
  await expect(teacherPage.getByRole("heading", { name: "Top Charts" })).toBeVisible({ timeout: 20_000 });
  await expect(teacherPage.getByText("Tess Teacher's Leaderboard")).toBeVisible();
  const rows = teacherPage.getByTestId("leaderboard-table").locator("tbody tr");
  await expect(rows).toHaveCount(1, { timeout: 20_000 });
  await expect(rows.first()).toHaveText(/1\s*Kim\s*110/);
  await expect(teacherPage.getByText("Kim's Coin Breakdown")).toBeVisible();
  await expect(teacherPage.getByText("Mastered Songs")).toBeVisible();
  // Sid has more coins but has not opted in.
  await expect(teacherPage.getByText("Sid", { exact: true })).toHaveCount(0);

  const shyPage = await signIn(browser, baseURL!, shy.email);
  await shyPage.goto("/top-charts/");
  await expect(shyPage.getByText("Studio Leaderboards Are Coming Soon")).toBeVisible({ timeout: 20_000 });
  await expect(
    shyPage.getByText(
      "You're all set up in Tess Teacher's studio. Full Top Charts rankings for students are on the way — in the meantime, keep mastering songs to climb higher when they arrive.",
    ),
  ).toBeVisible();
  await expect(shyPage.getByRole("link", { name: "Opt in from Settings" })).toHaveAttribute("href", /\/settings/);

  const alonePage = await signIn(browser, baseURL!, alone.email);
  await alonePage.goto("/top-charts/");
  await expect(alonePage.getByText("Join a Studio to See the Leaderboard!")).toBeVisible({ timeout: 20_000 });
});
