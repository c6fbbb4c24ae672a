import { describe, expect, it } from "vitest";
import { ChannelOrder, type ChannelPayload } from "./channel";

type P = ChannelPayload<string>;
const m = (index: number): P => ({ index, message: `m${index}` });
const end = (index: number): P => ({ index, end: true });

describe("channel delivery", () => {
  it.each([
    { name: "in order", arrivals: [m(0), m(1), m(2), end(3)], delivered: ["m0", "m1", "m2"], endAfter: 4 },
    {
      name: "index 2 before index 1",
      arrivals: [m(0), m(2), m(1), end(3)],
      delivered: ["m0", "m1", "m2"],
      endAfter: 4,
    },
    { name: "everything reversed", arrivals: [end(3), m(2), m(1), m(0)], delivered: ["m0", "m1", "m2"], endAfter: 4 },
    {
      name: "end before the last message",
      arrivals: [m(0), m(1), end(3), m(2)],
      delivered: ["m0", "m1", "m2"],
      endAfter: 4,
    },
    { name: "end with no messages", arrivals: [end(0)], delivered: [], endAfter: 1 },
    { name: "gap never filled", arrivals: [m(0), m(2), end(3)], delivered: ["m0"], endAfter: null },
    {
      name: "duplicate and stale indexes ignored",
      arrivals: [m(0), m(0), m(1), end(2), m(1)],
      delivered: ["m0", "m1"],
      endAfter: 4,
    },
  ])("$name", ({ arrivals, delivered, endAfter }) => {
    const got: string[] = [];
    let ended: number | null = null;
    let ends = 0;
    let step = 0;
    const channel = new ChannelOrder<string>(
      (msg) => {
        expect(ended).toBeNull(); // nothing is delivered after the channel has ended
        got.push(msg);
      },
      () => {
        ends += 1;
        ended = step;
      },
    );
    for (const payload of arrivals) {
      step += 1;
      channel.receive(payload);
    }
    expect(got).toEqual(delivered);
    expect(ended).toBe(endAfter);
    expect(ends).toBe(endAfter === null ? 0 : 1);
  });
});
