// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Toaster } from "./toaster";
import { dismissToast, getToastState, resetToastsForTests, setToastCounterForTests, toast } from "./store";

beforeEach(() => {
  vi.useFakeTimers();
  resetToastsForTests();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const openTitles = () =>
  getToastState()
    .toasts.filter((x) => x.open)
    .map((x) => x.title);

describe("toasts on screen", { timeout: 30_000 }, () => {
  it("two toasts in quick succession leave only the second", () => {
    render(<Toaster />);
    act(() => {
      toast({ title: "Song Added", description: "first" });
      toast({ title: "Uvo Coins Earned!", description: "second" });
    });
    expect(screen.queryByText("Song Added")).toBeNull();
    expect(screen.getByText("Uvo Coins Earned!")).toBeInTheDocument();
    expect(getToastState().toasts.map((x) => x.id)).toEqual(["2"]);
  });

  it("ids count up from 1 and wrap at the largest safe integer", () => {
    expect(toast({ title: "a" }).id).toBe("1");
    expect(toast({ title: "b" }).id).toBe("2");
    setToastCounterForTests(Number.MAX_SAFE_INTEGER - 1);
    expect(toast({ title: "c" }).id).toBe("0");
  });

  it.each([
    { name: "default display time", duration: undefined, stillOpenAt: 4_999, closedAt: 5_000 },
    { name: "10,000 ms display time", duration: 10_000, stillOpenAt: 9_999, closedAt: 10_000 },
    { name: "6,000 ms display time", duration: 6_000, stillOpenAt: 5_999, closedAt: 6_000 },
  ])("closes by itself after its $name", ({ duration, stillOpenAt, closedAt }) => {
    render(<Toaster />);
    act(() => {
      toast({ title: "Saved", duration });
    });
    act(() => {
      vi.advanceTimersByTime(stillOpenAt);
    });
    expect(openTitles()).toEqual(["Saved"]);
    act(() => {
      vi.advanceTimersByTime(closedAt - stillOpenAt);
    });
    expect(openTitles()).toEqual([]);
    // Closed toasts stay in the list until their removal time.
    expect(getToastState().toasts).toHaveLength(1);
    act(() => {
      vi.advanceTimersByTime(999_999);
    });
    expect(getToastState().toasts).toHaveLength(1);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(getToastState().toasts).toHaveLength(0);
  });

  it("pauses while the pointer is over the viewport", () => {
    render(<Toaster />);
    act(() => {
      toast({ title: "Hover me" });
    });
    const viewport = screen.getByRole("region", { name: "Notifications (F8)" });
    act(() => {
      vi.advanceTimersByTime(1_000);
      fireEvent.pointerMove(viewport);
      vi.advanceTimersByTime(20_000);
    });
    expect(openTitles()).toEqual(["Hover me"]);
    act(() => {
      fireEvent.pointerLeave(viewport);
      vi.advanceTimersByTime(4_000);
    });
    expect(openTitles()).toEqual([]);
  });

  it.each([
    { name: "close button", close: () => fireEvent.click(screen.getByRole("button", { name: "Close" })) },
    { name: "Escape key", close: () => fireEvent.keyDown(screen.getByText("Bye").closest("li")!, { key: "Escape" }) },
    { name: "dismiss by code", close: () => dismissToast() },
  ])("closes with the $name", ({ close }) => {
    render(<Toaster />);
    act(() => {
      toast({ title: "Bye" });
    });
    act(() => close());
    expect(openTitles()).toEqual([]);
  });

  it("update merges into the toast on screen", () => {
    render(<Toaster />);
    const handle = toast({ title: "Uploading" });
    act(() => handle.update({ title: "Uploaded", variant: "destructive" }));
    expect(screen.getByText("Uploaded").closest("li")).toHaveAttribute("data-variant", "destructive");
  });

  it("F8 moves focus to the viewport", () => {
    render(<Toaster />);
    act(() => {
      toast({ title: "Focus" });
    });
    act(() => {
      fireEvent.keyDown(document, { key: "F8", code: "F8" });
    });
    expect(document.activeElement).toBe(screen.getByRole("region", { name: "Notifications (F8)" }).querySelector("ol"));
  });
});
