import { describe, expect, it } from "vitest";
import { placeTourCard, spotlightBox } from "./tour_placement";

const viewport = { width: 1200, height: 800 };

describe("placeTourCard", () => {
  // box (top, left, width, height) or null, card height → top, left, side
  it.each([
    ["right", { top: 100, left: 100, width: 200, height: 50 }, 200, 100, 314, "right"],
    ["below (no room on the right)", { top: 100, left: 900, width: 200, height: 50 }, 200, 164, 846, "below"],
    ["above (no room right or below)", { top: 600, left: 900, width: 200, height: 150 }, 200, 386, 846, "above"],
    ["clamped at the top", { top: 20, left: 900, width: 200, height: 770 }, 200, 14, 846, "above"],
    ["clamped at the left", { top: 700, left: -50, width: 1300, height: 60 }, 200, 486, 14, "above"],
    ["right, clamped at the bottom", { top: 700, left: 10, width: 100, height: 40 }, 200, 586, 124, "right"],
    ["centred without a spotlight", null, 200, 300, 430, "centre"],
    ["centred, small window", null, 900, 14, 430, "centre"],
  ] as const)("%s", (_name, box, h, top, left, side) => {
    expect(placeTourCard(box, viewport, h)).toEqual({ top, left, side });
  });

  it("grows the target's box by 8 pixels on each side", () => {
    expect(spotlightBox({ top: 10.4, left: 20, width: 100, height: 30.6 })).toEqual({
      top: 2,
      left: 12,
      width: 116,
      height: 47,
    });
  });
});
