import { describe, expect, it, vi } from "vitest";
import type { BookingStatus } from "@/data/types";
// The table is pure; the operations beside it need no backend handle here.
vi.mock("@/data/backend/db", () => ({ db: {} }));

import { isFinalStatus, nextStatus, SLOT_TRANSITIONS, type SlotEvent } from "./slot_transitions";

const ALL_STATUSES: BookingStatus[] = [
  "available",
  "pending_teacher_approval",
  "confirmed",
  "pending_student_cancellation",
  "cancelled_by_student",
  "cancelled_by_teacher",
  "request_declined",
];

// Every (status, event) pair that may move a slot, with where it lands; every other pair is refused.
const ALLOWED: [BookingStatus, SlotEvent, BookingStatus][] = [
  ["available", "request", "pending_teacher_approval"],
  ["available", "bookForStudent", "confirmed"],
  ["pending_teacher_approval", "approve", "confirmed"],
  ["pending_teacher_approval", "decline", "request_declined"],
  ["pending_teacher_approval", "bulkCancel", "cancelled_by_teacher"],
  ["confirmed", "requestCancellation", "pending_student_cancellation"],
  ["confirmed", "cancelByTeacher", "cancelled_by_teacher"],
  ["confirmed", "bulkCancel", "cancelled_by_teacher"],
  ["pending_student_cancellation", "confirmCancellation", "cancelled_by_student"],
  ["pending_student_cancellation", "rejectCancellation", "confirmed"],
  ["pending_student_cancellation", "bulkCancel", "cancelled_by_teacher"],
];

const EVENTS = Object.keys(SLOT_TRANSITIONS) as SlotEvent[];

describe("slot transitions", () => {
  const pairs = ALL_STATUSES.flatMap((from) => EVENTS.map((event) => [from, event] as const));

  it.each(pairs)("from %s on %s", (from, event) => {
    const allowed = ALLOWED.find(([f, e]) => f === from && e === event);
    expect(nextStatus(from, event)).toBe(allowed ? allowed[2] : null);
  });

  it.each(EVENTS)("a slot without a status is never moved by %s", (event) => {
    expect(nextStatus(undefined, event)).toBeNull();
    expect(nextStatus(null, event)).toBeNull();
  });

  it.each([
    ["available", false],
    ["pending_teacher_approval", false],
    ["confirmed", false],
    ["pending_student_cancellation", false],
    ["cancelled_by_student", true],
    ["cancelled_by_teacher", true],
    ["request_declined", true],
  ] as [BookingStatus, boolean][])("%s is final: %s", (status, final) => {
    expect(isFinalStatus(status)).toBe(final);
  });

  it.each([
    ["request", "student"],
    ["requestCancellation", "student"],
    ["bookForStudent", "teacher"],
    ["approve", "teacher"],
    ["decline", "teacher"],
    ["confirmCancellation", "teacher"],
    ["rejectCancellation", "teacher"],
    ["cancelByTeacher", "teacher"],
    ["bulkCancel", "teacher"],
  ] as [SlotEvent, string][])("%s is made by the %s", (event, by) => {
    expect(SLOT_TRANSITIONS[event].by).toBe(by);
  });
});
