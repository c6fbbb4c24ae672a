// The Settings screen in Chromium against the real server: a sidebar entry moved to "More" follows the account
// into another browser while "Dark" stays on its device; a picture is uploaded and shown; a linked student cannot
// delete the account.
import { doc, getDoc } from "@/backend/sdk/firestore";
import { expect, expectToast, test } from "./identity-fixtures";
import { link, makeStudent, makeTeacher, signIn, TIME_ZONE } from "./store-fixtures";

test.use({ timezoneId: TIME_ZONE });

// The smallest PNG (1×1).
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

test("a sidebar entry moved to More follows the account; Dark stays on its device", async ({ browser, baseURL }) => {
  test.setTimeout(150_000);
  const student = await makeStudent(baseURL!, "Nia Nav", { navLayout: {} });
  const one = await signIn(browser, baseURL!, student.email);
  const two = await signIn(browser, baseURL!, student.email);
  const sidebar = (page: typeof one) => page.getByRole("navigation", { name: "Main" });
  await expect(sidebar(two).getByRole("link", { name: "My Songs" })).toBeVisible();

  await one.goto("/settings/");
  const songsSwitch = one.getByRole("switch", { name: 'My Songs: Show in "More"' });
  await expect(songsSwitch).toHaveAttribute("aria-checked", "false", { timeout: 20_000 });
  // Every movable entry is listed, the teacher entries included.
  await expect(one.getByRole("switch", { name: /Show in "More"/ })).toHaveCount(14);
  await songsSwitch.click();
  await expect(songsSwitch).toHaveAttribute("aria-checked", "true");
  await expect(songsSwitch).toBeEnabled({ timeout: 20_000 });
  await expect
    .poll(
      async () => (await getDoc(doc(student.db, "users", student.uid))).data()?.preferences?.navLayout?.["/songs"],
      { timeout: 20_000 },
    )
    .toBe("more");

  await one.getByRole("radio", { name: "Dark" }).click();
  await expect(one.locator("html")).toHaveClass(/\bdark\b/);

  await two.goto("/settings/");
  await expect(two.getByRole("switch", { name: 'My Songs: Show in "More"' })).toHaveAttribute("aria-checked", "true", {
    timeout: 20_000,
  });
  await expect(sidebar(two).getByRole("link", { name: "My Songs" })).toHaveCount(0);
  await sidebar(two).getByRole("button", { name: "More" }).click();
  await expect(sidebar(two).getByRole("link", { name: "My Songs" })).toBeVisible();
  await expect(two.locator("html")).not.toHaveClass(/\bdark\b/);
  await expect(two.getByRole("radio", { name: "Light" })).toHaveAttribute("aria-checked", "true");
  // The first browser keeps its choice after a reload.
  await one.reload();
  await expect(one.locator("html")).toHaveClass(/\bdark\b/);
});

test("a picture is checked, uploaded and shown; a blank name is refused", async ({ browser, baseURL }) => {
  test.setTimeout(120_000);
  const student = await makeStudent(baseURL!, "Pia Picture");
  const page = await signIn(browser, baseURL!, student.email);
  await page.goto("/settings/");
  const avatar = page.getByTestId("settings-avatar");
  await expect(avatar).toHaveText("P", { timeout: 20_000 });

  const picker = page.getByTestId("avatar-picker");
  await picker.setInputFiles({
    name: "notes.html",
    mimeType: "text/html",
    buffer: Buffer.from("<script>alert(1)</script>"),
  });
  await expectToast(page, "Invalid File Type", "Please select an image file.", "destructive");
  await picker.setInputFiles({ name: "huge.png", mimeType: "image/png", buffer: Buffer.alloc(2_097_153) });
  await expectToast(page, "File Too Large", "Image must be smaller than 2MB.", "destructive");
  await picker.setInputFiles({ name: "me.png", mimeType: "image/png", buffer: PNG });
  await expect(page.getByText("Preview of new image: me.png")).toBeVisible();

  const name = page.getByLabel("Full Name");
  await name.fill("   ");
  await page.getByRole("button", { name: "Save Profile" }).click();
  await expectToast(page, "Validation Error", "Full Name cannot be empty.", "destructive");

  await name.fill("Pia Portrait");
  await page.getByRole("button", { name: "Save Profile" }).click();
  await expectToast(page, "Profile Updated", "Your profile has been successfully updated.");
  const stored = (await getDoc(doc(student.db, "users", student.uid))).data()!;
  expect(stored.displayName).toBe("Pia Portrait");
  expect(stored.photoURL).toContain("profilePicture");
  await expect(avatar.locator("img")).toHaveAttribute("src", stored.photoURL);
  const served = await fetch(stored.photoURL);
  expect(served.headers.get("content-type")).toBe("image/png");
  expect(served.headers.get("x-content-type-options")).toBe("nosniff");
});

test("a linked student cannot delete the account and is told to unlink first", async ({ browser, baseURL }) => {
  test.setTimeout(120_000);
  const teacher = await makeTeacher(baseURL!, "Tom Teacher");
  const student = await makeStudent(baseURL!, "Lia Linked");
  await link(student, teacher.teacherId);
  const page = await signIn(browser, baseURL!, student.email);
  await page.goto("/settings/");
  await page.getByRole("button", { name: "Delete My Account" }).click();
  const dialog = page.getByRole("dialog", { name: "Are you absolutely sure?" });
  const confirm = dialog.getByRole("button", { name: "Delete My Account" });
  await dialog.getByPlaceholder("Type DELETE to confirm").fill("delete");
  await expect(confirm).toBeDisabled();
  await dialog.getByPlaceholder("Type DELETE to confirm").fill("DELETE");
  await expect(confirm).toBeEnabled();
  await confirm.click();
  await expectToast(
    page,
    "Unlinking Required",
    "You must first unlink from your teacher on your Profile page before deleting your account.",
    "destructive",
  );
  await expect(page).toHaveURL(/\/settings\/?$/);
  expect((await getDoc(doc(student.db, "users", student.uid))).exists()).toBe(true);
});
