import { describe, expect, it } from "vitest";
import { decideWelcome } from "./welcome_state";

describe("decideWelcome", () => {
  // local value, session flag, first session only → shown, write "seen", write the session flag
  it.each([
    [null, null, true, true, true, true],
    ["seen", "1", true, true, false, true],
    ["seen", null, true, false, false, false],
    ["seen", null, false, true, false, true],
    ["dismissed", "1", true, false, false, false],
    ["dismissed", null, false, false, false, false],
    [null, "1", true, true, true, true],
    ["something-else", null, true, true, false, true],
  ] as const)("local %s, session %s, first session only %s → show %s", (local, session, first, show, seen, flag) => {
    expect(decideWelcome(local, session, first)).toEqual({ show, markSeen: seen, markSession: flag });
  });
});
