// The Achievements & Rewards screen in Chromium against the real server: coin toasts switched on announce the
// coins of a song moved to "Learning"; unlocking lowers the balance; two windows pressing "Activate" at once with
// coins for one: one unlocks, the other shows the server's refusal.
import type { Page } from "@playwright/test";
import { doc, getDoc } from "@/backend/sdk/firestore";
import { expect, expectToast, test } from "./identity-fixtures";
import { earn, makeStudent, signIn, TIME_ZONE } from "./store-fixtures";

test.use({ timezoneId: TIME_ZONE });

const balance = (page: Page) => page.getByTestId("coin-balance");
const card = (page: Page, id: string) => page.getByTestId(`reward-${id}`);

test("coin toasts switched on in Settings: a song moved to Learning shows +25", async ({ browser, baseURL }) => {
  test.setTimeout(150_000);
  const student = await makeStudent(baseURL!, "Cora Coins", { showUvoCoinToasts: false });
  const page = await signIn(browser, baseURL!, student.email);
  await page.goto("/settings/");
  const coinSwitch = page.getByRole("switch", { name: "Uvo Coin Toasts" });
  await expect(coinSwitch).toHaveAttribute("aria-checked", "false", { timeout: 20_000 });
  await coinSwitch.click();
  await expectToast(page, "Preferences Updated", "Your notification settings have been saved.");
  await expect(coinSwitch).toHaveAttribute("aria-checked", "true");

  await page.goto("/songs/");
  await page.getByRole("button", { name: "Add New Song" }).click();
  const dialog = page.getByRole("dialog", { name: "Add New Song" });
  await dialog.getByLabel("Title").fill("Blackbird");
  await dialog.getByLabel("Artist").fill("The Beatles");
  await dialog.getByRole("button", { name: "Add Song" }).click();
  await expect(dialog).toBeHidden({ timeout: 20_000 });
  await expectToast(page, "Uvo Coins Earned!", "+10 for adding a new song.");
  const songCard = page.locator('[data-status-column="To Learn"] [data-song-card]').filter({ hasText: "Blackbird" });
  await songCard.getByRole("button", { name: "Open menu" }).click();
  await page.getByRole("menuitem", { name: "Move to" }).click();
  await page.getByRole("menuitem", { name: "Learning" }).click();
  await expectToast(page, "Uvo Coins Earned!", "+25 for starting to learn a song.");
});

test("unlocking a reward lowers the balance, keeps the level and plays the confetti", async ({ browser, baseURL }) => {
  test.setTimeout(120_000);
  const student = await makeStudent(baseURL!, "Rita Rewards");
  await earn(student, [
    ["masterSong", "Song A"],
    ["masterSong", "Song B"],
    ["masterSong", "Song C"],
  ]);
  const page = await signIn(browser, baseURL!, student.email);
  await page.goto("/store/");
  await expect(page.getByRole("heading", { name: "Achievements & Rewards" })).toBeVisible({ timeout: 20_000 });
  await expect(page.getByText("Early Access Testing")).toBeVisible();
  await expect(balance(page)).toHaveText("300", { timeout: 20_000 });
  await expect(page.getByTestId("mastery-level")).toHaveText("Apprentice");
  await expect(page.getByText("300 / 750 to next level")).toBeVisible();
  await expect(card(page, "dailyQuoteWidget").getByRole("button", { name: "Unlock" })).toBeDisabled();

  await card(page, "celebrate").getByRole("button", { name: "Activate" }).click();
  await expectToast(page, "Reward Unlocked!", "You've successfully unlocked: Instant Celebration");
  await expect(balance(page)).toHaveText("200", { timeout: 20_000 });
  // Spending keeps the level: it follows the coins ever earned.
  await expect(page.getByTestId("mastery-level")).toHaveText("Apprentice");
  // One burst over the window, gone once its last piece has fallen.
  await expect(page.locator("canvas")).toHaveCount(1);
  await expect(page.locator("canvas")).toHaveCount(0, { timeout: 30_000 });
  // The repeatable reward stays available.
  await expect(card(page, "celebrate").getByRole("button", { name: "Activate" })).toBeEnabled();

  await page.getByRole("button", { name: "Uvo Coins Terms & Conditions" }).click();
  const policy = page.getByRole("dialog", { name: "Uvo Coins Fair Use Policy" });
  await expect(policy.getByText("Let's keep it fair and fun for everyone. Happy learning!")).toBeVisible();
  await policy.getByRole("button", { name: "I Understand" }).click();
  await expect(policy).toBeHidden();
});

test("two windows pressing Activate at once with coins for one: one unlocks, the other is refused", async ({
  browser,
  baseURL,
}) => {
  test.setTimeout(150_000);
  const student = await makeStudent(baseURL!, "Dora Double");
  await earn(student, [
    ["masterSong", "Only Song"],
    ["addSong", "Only Song"],
  ]);
  const first = await signIn(browser, baseURL!, student.email);
  const second = await signIn(browser, baseURL!, student.email);
  for (const page of [first, second]) {
    await page.goto("/store/");
    await expect(balance(page)).toHaveText("110", { timeout: 20_000 });
    await expect(card(page, "celebrate").getByRole("button", { name: "Activate" })).toBeEnabled();
  }
  await Promise.all(
    [first, second].map((page) => card(page, "celebrate").getByRole("button", { name: "Activate" }).click()),
  );

  const outcome = async (page: Page) => {
    const toasts = page.getByRole("region", { name: /Notifications/ }).locator("li");
    await expect(toasts.filter({ hasText: /Reward Unlocked!|Error unlocking Instant Celebration/ })).toBeVisible({
      timeout: 20_000,
    });
    return (await toasts.filter({ hasText: "Reward Unlocked!" }).count()) > 0 ? "unlocked" : "refused";
  };
  const outcomes = await Promise.all([outcome(first), outcome(second)]);
  expect([...outcomes].sort()).toEqual(["refused", "unlocked"]);
  const loser = outcomes[0] === "refused" ? first : second;
  await expectToast(
    loser,
    "Error unlocking Instant Celebration",
    'Not enough Uvo Coins: "Instant Celebration" costs 100 coins and your balance is 10.',
    "destructive",
  );

  const stored = (await getDoc(doc(student.db, "uvoCoinBalances", student.uid))).data()!;
  expect(stored.balance).toBe(10);
  await first.reload();
  await expect(balance(first)).toHaveText("10", { timeout: 20_000 });
});
