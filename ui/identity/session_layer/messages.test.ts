import { describe, expect, it } from "vitest";
import { buildActivityEntry } from "@/data/activity/entry";
import { formatActivityDescription } from "@/data/activity/format";
import {
  isAppleCancel,
  messageOr,
  needsRecentLogin,
  passwordResetErrorText,
  signInErrorText,
  signUpErrorText,
  studentUnlinkedText,
  unlinkedStudentName,
} from "./messages";

const err = (code: string | undefined, message = "") =>
  Object.assign(new Error(message), code === undefined ? {} : { code });

describe("sign-in error texts", () => {
  it.each([
    {
      code: "auth/invalid-credential",
      want: "Invalid email or password. Please check your credentials and try again.",
    },
    { code: "auth/user-not-found", want: "No account found with this email. Please sign up or use a different email." },
    { code: "auth/wrong-password", want: "Incorrect password. Please try again." },
    { code: "auth/user-disabled", want: "This account has been disabled. Please contact support." },
    {
      code: "auth/too-many-requests",
      want: "Access to this account has been temporarily disabled due to many failed login attempts. You can immediately restore it by resetting your password or you can try again later.",
    },
  ])("$code", ({ code, want }) => {
    expect(signInErrorText(err(code, "the service's own words"))).toBe(want);
  });

  it.each([
    {
      name: "other code with a message",
      error: err("auth/network-request-failed", "Network down."),
      want: "Network down.",
    },
    {
      name: "other code without a message",
      error: err("auth/internal-error"),
      want: "An error occurred during sign in.",
    },
    { name: "no code with a message", error: err(undefined, "Boom."), want: "Boom." },
    {
      name: "no code, no message",
      error: err(undefined),
      want: "An unexpected error occurred during sign-in. Please try again.",
    },
    {
      name: "not an error at all",
      error: null,
      want: "An unexpected error occurred during sign-in. Please try again.",
    },
  ])("$name", ({ error, want }) => {
    expect(signInErrorText(error)).toBe(want);
  });
});

describe("sign-up error texts", () => {
  it.each([
    {
      error: err("auth/email-already-in-use", "x"),
      want: "This email is already in use. Please try signing in or use a different email.",
    },
    { error: err("auth/weak-password", "x"), want: "The password is too weak. Please choose a stronger password." },
    {
      error: err("auth/invalid-email", "The email address is badly formatted."),
      want: "The email address is badly formatted.",
    },
    { error: err("auth/internal-error"), want: "Failed to create account. Please try again." },
    { error: {}, want: "Failed to create account. Please try again." },
  ])("$want", ({ error, want }) => {
    expect(signUpErrorText(error)).toBe(want);
  });
});

describe("password reset error texts", () => {
  it.each([
    { error: err("auth/user-not-found", "x"), want: "No user found with this email address." },
    { error: err("auth/invalid-email", "bad"), want: "Failed to send password reset email. Please try again." },
    { error: err(undefined, "bad"), want: "Failed to send password reset email. Please try again." },
  ])("$want", ({ error, want }) => {
    expect(passwordResetErrorText(error)).toBe(want);
  });
});

describe("other error rules", () => {
  it.each([
    { error: err("1001", "x"), cancel: true },
    { error: { code: 1001 }, cancel: true },
    { error: err(undefined, "The user CANCELED the authorization"), cancel: true },
    { error: err("auth/popup-blocked", "Blocked."), cancel: false },
    { error: undefined, cancel: false },
  ])("Apple cancel $cancel", ({ error, cancel }) => {
    expect(isAppleCancel(error)).toBe(cancel);
  });

  it.each([
    { error: err("auth/requires-recent-login"), want: true },
    { error: err("auth/internal-error"), want: false },
  ])("recent login needed: $want", ({ error, want }) => {
    expect(needsRecentLogin(error)).toBe(want);
  });

  it.each([
    { error: err(undefined, "Teacher ID not found."), want: "Teacher ID not found." },
    { error: err(undefined, ""), want: "fallback" },
    { error: "plain text", want: "fallback" },
  ])("message or fallback: $want", ({ error, want }) => {
    expect(messageOr(error, "fallback")).toBe(want);
  });
});

describe("unlinking a student: the sentences with each missing name", () => {
  const studentUid = "abcdef123456";
  const teacherUid = "teacher-1";
  it.each([
    {
      name: "named student, named teacher",
      displayName: "Sam Lee",
      teacher: "Ms Ray",
      toast: "Sam Lee has been successfully unlinked.",
      activity: "Ms Ray unlinked Sam Lee from their studio.",
    },
    {
      name: "no student profile",
      displayName: undefined,
      teacher: "Ms Ray",
      toast: "student (abcdef) has been successfully unlinked.",
      activity: "Ms Ray unlinked student (abcdef) from their studio.",
    },
    {
      name: "a profile without a display name",
      displayName: null,
      teacher: "Ms Ray",
      toast: "student (abcdef) has been successfully unlinked.",
      activity: "Ms Ray unlinked student (abcdef) from their studio.",
    },
    {
      name: "an empty display name",
      displayName: "  ",
      teacher: "Ms Ray",
      toast: "student (abcdef) has been successfully unlinked.",
      activity: "Ms Ray unlinked student (abcdef) from their studio.",
    },
    {
      name: "a teacher without a display name",
      displayName: "Sam Lee",
      teacher: undefined,
      toast: "Sam Lee has been successfully unlinked.",
      activity: "Unknown User unlinked Sam Lee from their studio.",
    },
  ])("$name", ({ displayName, teacher, toast, activity }) => {
    const studentName = unlinkedStudentName(studentUid, displayName);
    expect(studentUnlinkedText(studentName)).toBe(toast);
    const entry = buildActivityEntry(
      teacherUid,
      teacher,
      "TEACHER_UNLINKED_STUDENT",
      { studentName, studentId: studentUid },
      { targetStudentUid: studentUid, targetTeacherUid: teacherUid },
      null,
    );
    expect(Object.values(entry.details as Record<string, unknown>)).not.toContain(undefined);
    const stored = { ...entry, actionType: "TEACHER_UNLINKED_STUDENT" } as Parameters<
      typeof formatActivityDescription
    >[0];
    expect(formatActivityDescription(stored, "admin", "admin-uid")).toBe(activity);
  });
});
