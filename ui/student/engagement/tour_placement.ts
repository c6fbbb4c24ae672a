// Where the tour's spotlight and card go.

export const TOUR_CARD_WIDTH = 340;
export const TOUR_CARD_GAP = 14;
export const SPOTLIGHT_PADDING = 8;
export const TOUR_CARD_DEFAULT_HEIGHT = 200;

export interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

/** The spotlight around an element's bounding box: grown by 8 pixels on each side and rounded. */
export function spotlightBox(rect: Box): Box {
  return {
    top: Math.round(rect.top - SPOTLIGHT_PADDING),
    left: Math.round(rect.left - SPOTLIGHT_PADDING),
    width: Math.round(rect.width + 2 * SPOTLIGHT_PADDING),
    height: Math.round(rect.height + 2 * SPOTLIGHT_PADDING),
  };
}

export function sameBox(a: Box | null, b: Box | null): boolean {
  if (!a || !b) return a === b;
  return a.top === b.top && a.left === b.left && a.width === b.width && a.height === b.height;
}

export type CardSide = "right" | "below" | "above" | "centre";

/**
 * The card's position: right of the spotlight when it fits the window's width, else below when it fits the
 * height, else above; then clamped 14 pixels inside the window. Without a spotlight, centred.
 */
export function placeTourCard(
  box: Box | null,
  viewport: { width: number; height: number },
  cardHeight: number = TOUR_CARD_DEFAULT_HEIGHT,
): { top: number; left: number; side: CardSide } {
  const W = TOUR_CARD_WIDTH;
  const G = TOUR_CARD_GAP;
  if (!box) {
    return {
      top: Math.max(G, (viewport.height - cardHeight) / 2),
      left: Math.max(G, (viewport.width - W) / 2),
      side: "centre",
    };
  }
  const right = box.left + box.width;
  const bottom = box.top + box.height;
  let left: number;
  let top: number;
  let side: CardSide;
  if (right + G + W <= viewport.width) {
    left = right + G;
    top = box.top;
    side = "right";
  } else if (bottom + G + cardHeight <= viewport.height) {
    left = box.left;
    top = bottom + G;
    side = "below";
  } else {
    left = box.left;
    top = box.top - cardHeight - G;
    side = "above";
  }
  left = Math.max(G, Math.min(left, viewport.width - W - G));
  top = Math.max(G, Math.min(top, viewport.height - cardHeight - G));
  return { top, left, side };
}
