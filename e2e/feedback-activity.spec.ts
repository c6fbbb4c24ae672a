// The feedback board and the activity screens in three browser contexts (student, teacher, administrator)
// against a real uvo-backend of this spec's own: its administrator address is the UI's, and its index file
// lacks one composite index of the activity log, so a query needing it meets the backend's missing-index error.
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import type { Browser, BrowserContext, Page } from "@playwright/test";
import { doc, getDoc, setDoc, updateDoc } from "@/backend/sdk/firestore";
import { expect, test } from "./fixtures";
import { expectToast, nodeClient, uniqueEmail, type NodeClient } from "./identity-fixtures";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const BINARY = path.join(path.resolve(ROOT, process.env.BUILD_DIR ?? "build"), "bin", "uvo-backend");
const ADMIN_EMAIL = process.env.NEXT_PUBLIC_ADMIN_EMAIL ?? "admin@uvo.local";
const PASSWORD = "correct horse battery";
// A 1×1 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

let server: ChildProcess;
let dataDir: string;
let origin: string;

async function startServer(): Promise<void> {
  dataDir = mkdtempSync(path.join(tmpdir(), "uvo-e2e-feedback-"));
  // Every declared index but the one for the acting user together with the action type.
  const declared = JSON.parse(readFileSync(path.join(ROOT, "backend", "indexes.json"), "utf8")) as {
    indexes: { collectionGroup: string; fields: { fieldPath: string }[] }[];
  };
  declared.indexes = declared.indexes.filter(
    (i) =>
      !(
        i.collectionGroup === "activityLog" &&
        i.fields.map((f) => f.fieldPath).join(",") === "actorUid,actionType,timestamp"
      ),
  );
  const indexFile = path.join(dataDir, "indexes.json");
  writeFileSync(indexFile, JSON.stringify(declared));
  server = spawn(
    BINARY,
    [
      "--address",
      "127.0.0.1:0",
      "--data-dir",
      dataDir,
      "--web-root",
      path.join(ROOT, "out"),
      "--admin-email",
      ADMIN_EMAIL,
      "--indexes",
      indexFile,
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  origin = await new Promise<string>((resolve, reject) => {
    createInterface({ input: server.stdout! }).on("line", (line) => {
      const m = /^uvo-backend listening on (http:\/\/\S+)$/.exec(line.trim());
      if (m) resolve(m[1]);
    });
    server.once("exit", (code) => reject(new Error(`uvo-backend ended (code ${code})`)));
  });
}

interface Person {
  email: string;
  name: string;
  role: "student" | "teacher";
  client?: NodeClient;
  context?: BrowserContext;
  page?: Page;
}

async function prepare(browser: Browser, p: Person): Promise<void> {
  p.client = await nodeClient(origin, p.email, PASSWORD, { displayName: p.name });
  await setDoc(doc(p.client.db, `users/${p.client.uid}`), { role: p.role, displayName: p.name, email: p.email });
  // Administrator rights may need a verified address; the operator command verifies it where it exists.
  if (p.email === ADMIN_EMAIL) spawnSync(BINARY, ["users", "verify", p.email, "--data-dir", dataDir]);
  p.context = await browser.newContext({ baseURL: origin, timezoneId: "Europe/Berlin" });
  p.page = await p.context.newPage();
  await p.page.goto("/auth/login/");
  await p.page.getByLabel("Email Address").first().fill(p.email);
  await p.page.getByLabel("Password").first().fill(PASSWORD);
  await p.page.getByRole("button", { name: "Sign In", exact: true }).click();
  await expect(p.page).toHaveURL(/\/dashboard\/?$/, { timeout: 30_000 });
}

test.describe("feedback board and activity screens", () => {
  test.setTimeout(240_000);
  const student: Person = { email: uniqueEmail("sam"), name: "Sam Student", role: "student" };
  const teacher: Person = { email: uniqueEmail("tess"), name: "Tess Teacher", role: "teacher" };
  const admin: Person = { email: ADMIN_EMAIL, name: "Ada Admin", role: "student" };

  test.beforeAll(async ({ browser }) => {
    await startServer();
    for (const p of [student, teacher, admin]) await prepare(browser, p);
  });

  test.afterAll(async () => {
    for (const p of [student, teacher, admin]) await p.context?.close();
    if (server && server.exitCode === null) {
      const exited = new Promise((r) => server.once("exit", r));
      server.kill("SIGTERM");
      await exited;
    }
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  test("anonymous posting, votes, the administrator's status and the activity screens", async () => {
    const s = student.page!;
    const t = teacher.page!;
    const a = admin.page!;
    const title = `Crash on save ${Date.now()}`;

    // The student posts anonymously with a PNG.
    await s.goto("/feedback/");
    await expect(s.getByRole("heading", { name: "Feedback Portal" })).toBeVisible();
    await s.getByRole("button", { name: "Submit New Feedback" }).click();
    const dialog = s.getByRole("dialog", { name: "Submit New Feedback" });
    await dialog.getByLabel("Title").fill(title);
    await dialog.getByLabel("Category").selectOption("Bug Report");
    await dialog.getByLabel("Description").fill("The app closes\nwhen I save.");
    await dialog
      .getByLabel("Attachments (Optional, max 3 files, 10MB each)")
      .setInputFiles({ name: "screen.png", mimeType: "image/png", buffer: PNG });
    await expect(dialog.getByText("Selected: screen.png (0.00 MB)")).toBeVisible();
    await dialog.getByLabel("Post Anonymously (your name will be hidden publicly)").check();
    await dialog.getByRole("button", { name: "Submit Feedback" }).click();
    await expectToast(s, "Feedback Submitted", "Thank you for your feedback!");
    await expect(dialog).toBeHidden();
    const studentCard = s.getByTestId("feedback-card").filter({ hasText: title });
    await expect(studentCard.getByTestId("feedback-poster")).toHaveText("Anonymous");
    await studentCard.getByRole("link", { name: title }).click();
    await expect(s).toHaveURL(/\/feedback\/item\/?\?id=/);
    const itemId = new URL(s.url()).searchParams.get("id")!;
    await expect(s.getByRole("link", { name: /screen\.png \(png\)/ })).toHaveAttribute("rel", "noopener noreferrer");

    // The teacher sees "Anonymous" and upvotes.
    await t.goto("/feedback/");
    const teacherCard = t.getByTestId("feedback-card").filter({ hasText: title });
    await expect(teacherCard.getByTestId("feedback-poster")).toHaveText("Anonymous");
    const vote = teacherCard.getByRole("button", { name: "0", exact: true });
    await vote.click();
    await expect(teacherCard.getByRole("button", { name: "1", exact: true })).toHaveAttribute("data-voted", "true");
    await expect(s.getByRole("button", { name: "1 Upvote", exact: true })).toBeVisible();
    // The teacher's own raw read of the item lacks the real name and address.
    const raw = (await getDoc(doc(teacher.client!.db, `feedbackItems/${itemId}`))).data()!;
    expect(raw.submitterName).toBe("Anonymous");
    expect(JSON.stringify(raw)).not.toContain(student.email);
    expect(JSON.stringify(raw)).not.toContain("Sam Student");
    // The teacher has no status choice and the server refuses a status written by the teacher.
    await t.goto(`/feedback/item/?id=${itemId}`);
    await expect(t.getByTestId("feedback-item-poster")).toHaveText("Anonymous");
    await expect(t.getByRole("combobox", { name: "Change status" })).toHaveCount(0);
    await expect(
      updateDoc(doc(teacher.client!.db, `feedbackItems/${itemId}`), { status: "Closed" }),
    ).rejects.toMatchObject({ code: "permission-denied" });

    // The administrator sees the real name and sets a status that the student sees live.
    await a.goto(`/feedback/item/?id=${itemId}`);
    await expect(a.getByTestId("feedback-item-poster")).toHaveText(
      `Sam Student (Actual: Sam Student, ${student.email})`,
    );
    await a.getByRole("combobox", { name: "Change status" }).selectOption("Planned");
    await expectToast(a, "Status Updated", 'Feedback status changed to "Planned".');
    await expect(s.getByText("Planned", { exact: true })).toBeVisible();
    expect((await getDoc(doc(student.client!.db, `feedbackItems/${itemId}`))).data()!.status).toBe("Planned");

    // The teacher opening the administrator's screen is refused.
    await t.goto("/admin/activity/");
    await expectToast(t, "Access Denied", "You do not have permission to view this page.", "destructive");
    await expect(t).toHaveURL(/\/dashboard\/?$/);

    // The administrator's screen: a chosen teacher disables the student filter.
    await a.goto("/admin/activity/");
    await expect(a.getByRole("heading", { name: "Admin Activity Log" })).toBeVisible();
    const teacherFilter = a.getByLabel("Filter by Teacher (Actor)");
    const studentFilter = a.getByLabel("Filter by Student (Actor)");
    await expect(studentFilter).toBeEnabled();
    await expect(a.getByText("Sam Student submitted feedback:", { exact: false })).toBeVisible();
    await teacherFilter.selectOption({ label: `Tess Teacher (${teacher.email.split("@")[0]})` });
    await expect(studentFilter).toBeDisabled();
    await expect(a.getByText("Student filter disabled when specific teacher is selected.")).toBeVisible();
    await expect(a.getByText("No activity found matching your criteria.")).toBeVisible();
    await teacherFilter.selectOption("all");
    await expect(studentFilter).toBeEnabled();

    // The acting student together with an action type needs the index this server lacks.
    const logged: string[] = [];
    a.on("console", (m) => logged.push(m.text()));
    await studentFilter.selectOption({ label: `Sam Student (${student.email.split("@")[0]})` });
    await expect(a.getByText("Actor: Sam Student")).toBeVisible();
    await a.getByLabel("Filter by Action Type").selectOption("FEEDBACK_ITEM_SUBMITTED");
    await expect(
      a.getByText(
        "This query needs a new database index. A link to create it has been logged to your browser's developer console. Please click it, wait a few minutes for the index to build, and then refresh this page.",
      ),
    ).toBeVisible();
    await expect.poll(() => logged.some((l) => l.includes("create_composite="))).toBe(true);
    expect(logged).toContain("Firebase Index Required. Please create the index by visiting the URL below:");
    expect(logged).toContain("-".repeat(82));

    // The teacher's own Activity Log: no students linked, no entries of the teacher's.
    await t.goto("/teacher/activity/");
    await expect(t.getByRole("heading", { name: "Activity Log" })).toBeVisible();
    await expect(t.getByText("No students linked.")).toBeVisible();
    await expect(t.getByText("No relevant activity found for the current filters.")).toBeVisible();
  });
});
