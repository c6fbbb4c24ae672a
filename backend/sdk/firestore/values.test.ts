import { describe, expect, it } from "vitest";
import { Timestamp } from "./timestamp";
import { compareValues, decodeValue, encodeValue } from "./values";

describe("value encoding", () => {
  const cases: [string, unknown, unknown][] = [
    ["null", null, null],
    ["boolean", true, true],
    ["integer", 42, 42],
    ["negative integer", -7, -7],
    ["double", 1.5, { $double: 1.5 }],
    ["NaN", NaN, { $double: "NaN" }],
    ["infinity", -Infinity, { $double: "-Infinity" }],
    ["unsafe integer", 2 ** 60, { $double: 2 ** 60 }],
    ["string", "héllo", "héllo"],
    ["timestamp", new Timestamp(10, 5), { $timestamp: { seconds: 10, nanos: 5 } }],
    ["date", new Date(1500), { $timestamp: { seconds: 1, nanos: 500_000_000 } }],
    ["array", [1, "a", null], [1, "a", null]],
    ["map", { a: { b: 2 } }, { a: { b: 2 } }],
    ["map with one $ key", { $x: 1 }, { $map: { $x: 1 } }],
  ];
  it.each(cases)("encodes %s", (_name, input, wire) => {
    expect(encodeValue(input, "f")).toEqual(wire);
  });
  it.each(cases.filter(([n]) => n !== "date"))("round-trips %s", (_name, input) => {
    const back = decodeValue(encodeValue(input, "f") as never);
    if (typeof input === "number" && Number.isNaN(input)) expect(Number.isNaN(back as number)).toBe(true);
    else expect(back).toEqual(input);
  });
  it.each([
    ["undefined inside a map", { a: undefined }],
    ["nested arrays", [[1]]],
    ["a class instance", new (class Custom {})()],
    ["a function", () => 1],
  ])("refuses %s", (_name, input) => {
    expect(() => encodeValue(input, "f")).toThrow(expect.objectContaining({ code: "invalid-argument" }));
  });
});

describe("value ordering", () => {
  // Each row is strictly smaller than the next: types first, then values within a type.
  const ascending: unknown[] = [
    null,
    false,
    true,
    NaN,
    -Infinity,
    -1,
    0,
    0.5,
    1,
    new Timestamp(0, 0),
    new Timestamp(0, 1),
    new Timestamp(1, 0),
    "",
    "A",
    "a",
    "ab",
    "é",
    [],
    [1],
    [1, 2],
    [2],
    {},
    { a: 1 },
    { a: 2 },
    { b: 0 },
  ];
  it.each(ascending.slice(0, -1).map((v, i) => [i, v, ascending[i + 1]] as const))(
    "row %i sorts before the next",
    (_i, a, b) => {
      expect(compareValues(a, b)).toBe(-1);
      expect(compareValues(b, a)).toBe(1);
      expect(compareValues(a, a)).toBe(0);
    },
  );
});
