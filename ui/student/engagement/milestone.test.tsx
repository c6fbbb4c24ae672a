// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Milestone } from "./milestone";
import { burstClock } from "./milestone_rung";
import { MotionProvider } from "./motion";

describe("Milestone", () => {
  beforeEach(() => {
    localStorage.clear();
    burstClock.reset();
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("celebrates once per id; a second accented one within 4 s gets no burst", () => {
    const first = vi.fn();
    const second = vi.fn();
    render(
      <MotionProvider dial={3}>
        <Milestone kind="exceptional-recognised" id="a" onCelebrate={first} />
        <Milestone kind="exceptional-recognised" id="b" onCelebrate={second} />
      </MotionProvider>,
    );
    expect(first).toHaveBeenCalledWith("exceptional-recognised", 2);
    expect(second).toHaveBeenCalledWith("exceptional-recognised", 1);
    cleanup();
    const again = vi.fn();
    render(
      <MotionProvider dial={3}>
        <Milestone kind="exceptional-recognised" id="a" onCelebrate={again} />
      </MotionProvider>,
    );
    expect(again).not.toHaveBeenCalled();
  });

  it("celebrates every mount when storage throws, and per mount with once per always", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const seen = vi.fn();
    for (let i = 0; i < 2; i++) {
      render(
        <MotionProvider dial={3}>
          <Milestone kind="time-saved" id="x" onCelebrate={seen} />
          <Milestone kind="time-saved" oncePer="always" onCelebrate={seen} />
        </MotionProvider>,
      );
      cleanup();
    }
    expect(seen).toHaveBeenCalledTimes(4);
  });

  it("stays quiet at dial 0 and marks the root while the provider is mounted", () => {
    document.documentElement.setAttribute("data-amp", "9");
    const seen = vi.fn();
    const { unmount } = render(
      <MotionProvider dial={0}>
        <Milestone kind="time-saved" id="quiet" onCelebrate={seen} />
      </MotionProvider>,
    );
    expect(document.documentElement.getAttribute("data-amp")).toBe("0");
    expect(seen).not.toHaveBeenCalled();
    unmount();
    expect(document.documentElement.getAttribute("data-amp")).toBe("9");
    document.documentElement.removeAttribute("data-amp");
  });
});
