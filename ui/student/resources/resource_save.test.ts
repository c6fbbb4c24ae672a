import { describe, expect, it } from "vitest";
import { Timestamp } from "@/backend/sdk/firestore";
import {
  INVALID_URL_MESSAGE,
  addedDescription,
  planResourceSave,
  resourceFormError,
  type ResourceForm,
  type Saver,
} from "./resource_save";
import type { ResourceItem } from "./resource_item";

const form: ResourceForm = {
  title: "Scales",
  description: " Daily ",
  kind: "link",
  url: "",
  labels: "Piano, warm-up",
  isPrivate: false,
};
const teacher: Saver = { uid: "t1", name: "Tess", role: "teacher", linked: true };
const linked: Saver = { uid: "s1", name: "Sam", role: "student", linked: true };
const unlinked: Saver = { uid: "s9", name: "Olly", role: "student", linked: false };
const NOW = "server-time";

function stored(over: Partial<ResourceItem>): ResourceItem {
  const t = Timestamp.fromMillis(1);
  return {
    id: "r1",
    title: "Old",
    description: "",
    labels: [],
    type: "link",
    url: null,
    status: "pending",
    isPrivate: false,
    isArchived: false,
    submittedByUid: "s1",
    submittedByName: "Sam",
    submitterRole: "student",
    submittedAt: t,
    createdAt: t,
    updatedAt: t,
    ...over,
  };
}

describe("resourceFormError", () => {
  it.each<[string, Partial<ResourceForm>, string | null]>([
    ["a valid form", {}, null],
    ["a javascript: link", { url: "javascript:alert(1)//youtu.be/dQw4w9WgXcQ" }, INVALID_URL_MESSAGE],
    ["a data: link", { url: "data:text/html,hi" }, INVALID_URL_MESSAGE],
    ["a file resource ignores the link", { kind: "file", url: "javascript:x" }, null],
    ["51-character title", { title: "x".repeat(51) }, "Title cannot be longer than 50 characters."],
    ["the link is checked first", { title: "x".repeat(51), url: "nope" }, INVALID_URL_MESSAGE],
    [
      "501-character description",
      { description: "x".repeat(501) },
      "Description cannot be longer than 500 characters.",
    ],
    ["61-character labels", { labels: "x".repeat(61) }, "Labels cannot be longer than 60 characters."],
  ])("%s", (_, over, want) => {
    expect(resourceFormError({ ...form, ...over })).toBe(want);
  });
});

describe("planResourceSave", () => {
  it.each<
    [
      string,
      Saver,
      Partial<ResourceForm>,
      ResourceItem | null,
      { status: string; isPrivate: boolean; approves: boolean },
    ]
  >([
    ["a teacher's new resource", teacher, {}, null, { status: "approved", isPrivate: false, approves: true }],
    [
      "a linked student's shared suggestion",
      linked,
      {},
      null,
      { status: "pending", isPrivate: false, approves: false },
    ],
    [
      "a linked student's private resource",
      linked,
      { isPrivate: true },
      null,
      { status: "approved", isPrivate: true, approves: false },
    ],
    [
      "an unlinked student is forced private",
      unlinked,
      { isPrivate: false },
      null,
      { status: "approved", isPrivate: true, approves: false },
    ],
    [
      "a teacher's edit of a pending one approves it",
      teacher,
      {},
      stored({}),
      { status: "approved", isPrivate: false, approves: true },
    ],
    [
      "a teacher's edit of a rejected one keeps it",
      teacher,
      {},
      stored({ status: "rejected" }),
      { status: "rejected", isPrivate: false, approves: false },
    ],
    [
      "a student's edit of a pending one keeps it pending",
      linked,
      {},
      stored({}),
      { status: "pending", isPrivate: false, approves: false },
    ],
    [
      "a student's edit cannot approve",
      linked,
      {},
      stored({ status: "rejected" }),
      { status: "rejected", isPrivate: false, approves: false },
    ],
    [
      "a student sharing a private one sends it to review",
      linked,
      {},
      stored({ status: "approved", isPrivate: true }),
      { status: "pending", isPrivate: false, approves: false },
    ],
  ])("%s", (_, saver, over, editing, want) => {
    const plan = planResourceSave({ ...form, ...over }, saver, editing, NOW);
    expect({ status: plan.status, isPrivate: plan.isPrivate, approves: plan.approves }).toEqual(want);
    expect(plan.fields.status).toBe(want.status);
    if (want.approves)
      expect(plan.fields).toMatchObject({ approvedByUid: saver.uid, approvedByName: saver.name, approvedAt: NOW });
    else expect(plan.fields.approvedByUid ?? null).toBeNull();
  });

  it("normalises labels, keeps the submitter on edit and stores YouTube links as videos", () => {
    const plan = planResourceSave(
      { ...form, labels: " Guitar,Blues , guitar", url: "https://youtu.be/dQw4w9WgXcQ" },
      teacher,
      stored({ submittedByName: "Sam" }),
      NOW,
    );
    expect(plan.fields).toMatchObject({
      labels: ["blues", "guitar", "guitar"],
      type: "youtube_video",
      url: "https://youtu.be/dQw4w9WgXcQ",
      description: "Daily",
      submittedByUid: "s1",
      submittedByName: "Sam",
      submitterRole: "student",
      filePath: null,
      updatedAt: NOW,
    });
  });

  it.each([
    ["", "link", null],
    ["https://www.youtube.com/watch?v=dQw4w9WgXc", "link", "https://www.youtube.com/watch?v=dQw4w9WgXc"],
    ["youtu.be/dQw4w9WgXcQ", "youtube_video", "https://youtu.be/dQw4w9WgXcQ"],
  ])("link %j is stored as %s", (url, type, stored) => {
    const plan = planResourceSave({ ...form, url }, linked, null, NOW);
    expect(plan.fields).toMatchObject({ type, url: stored });
  });
});

it.each([
  ["teacher", false, 'Resource "X" created and approved.'],
  ["student", true, 'Resource "X" saved as a private resource.'],
  ["student", false, 'Resource "X" submitted for review.'],
] as const)("added toast for a %s (private %s)", (role, isPrivate, want) => {
  expect(addedDescription("X", role, isPrivate)).toBe(want);
});
