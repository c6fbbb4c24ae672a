import { describe, expect, it, vi } from "vitest";

vi.mock("@/data/backend/db", () => ({ db: {} }));

import { newTeacherId } from "./teacher_id";

/** A source that hands out the given bytes in turn, 16 at a time. */
function bytes(...values: number[]) {
  let at = 0;
  return (out: Uint8Array) => {
    for (let i = 0; i < out.length; i++) out[i] = values[at++ % values.length];
    return out;
  };
}

describe("Teacher ID", () => {
  it.each([
    { name: "digits", source: bytes(0, 1, 2, 3, 4, 5, 6), id: "UVO-TCHR-0123456" },
    { name: "letters, wrapping at 36", source: bytes(10, 35, 36, 71, 72, 251, 11), id: "UVO-TCHR-AZ0Z0ZB" },
    {
      name: "bytes from 252 are drawn again",
      source: bytes(252, 255, 1, 253, 2, 3, 4, 5, 6, 7),
      id: "UVO-TCHR-1234567",
    },
  ])("$name", ({ source, id }) => {
    expect(newTeacherId(source)).toBe(id);
  });

  it("is always seven characters of 0-9 and A-Z from the real source, and does not repeat", () => {
    const seen = new Set<string>();
    for (let i = 0; i < 2000; i++) {
      const id = newTeacherId();
      expect(id).toMatch(/^UVO-TCHR-[0-9A-Z]{7}$/);
      seen.add(id);
    }
    expect(seen.size).toBe(2000);
  });

  it("keeps drawing while a source yields only rejected bytes for a while", () => {
    let calls = 0;
    const source = (out: Uint8Array) => {
      calls++;
      out.fill(calls < 3 ? 255 : 9);
      return out;
    };
    expect(newTeacherId(source)).toBe("UVO-TCHR-9999999");
    expect(calls).toBe(3);
  });
});
