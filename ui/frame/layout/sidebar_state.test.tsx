// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SidebarProvider, isSidebarShortcut, useSidebar } from "./sidebar_state";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function Probe() {
  const { open, openMobile, isMobile } = useSidebar();
  return <p data-testid="state">{`${isMobile ? "mobile" : "wide"} open=${open} sheet=${openMobile}`}</p>;
}

function stubWidth(width: number) {
  vi.stubGlobal("matchMedia", (q: string) => {
    const max = Number(/max-width: (\d+)px/.exec(q)?.[1] ?? Infinity);
    return { matches: width <= max, media: q, addEventListener() {}, removeEventListener() {} };
  });
}

describe("sidebar shortcut", { timeout: 30_000 }, () => {
  it.each([
    { key: "b", metaKey: true, ctrlKey: false, want: true },
    { key: "b", metaKey: false, ctrlKey: true, want: true },
    { key: "B", metaKey: false, ctrlKey: true, want: true },
    { key: "b", metaKey: false, ctrlKey: false, want: false },
    { key: "n", metaKey: true, ctrlKey: false, want: false },
  ])("$key meta=$metaKey ctrl=$ctrlKey", ({ want, ...e }) => {
    expect(isSidebarShortcut(e)).toBe(want);
  });

  it.each([
    {
      name: "wide window collapses and expands",
      width: 1280,
      states: ["wide open=true sheet=false", "wide open=false sheet=false", "wide open=true sheet=false"],
    },
    {
      name: "narrow window opens and closes the sheet",
      width: 500,
      states: ["mobile open=true sheet=false", "mobile open=true sheet=true", "mobile open=true sheet=false"],
    },
    {
      name: "767 pixels is narrow",
      width: 767,
      states: ["mobile open=true sheet=false", "mobile open=true sheet=true", "mobile open=true sheet=false"],
    },
    {
      name: "768 pixels is wide",
      width: 768,
      states: ["wide open=true sheet=false", "wide open=false sheet=false", "wide open=true sheet=false"],
    },
  ])("$name", ({ width, states }) => {
    stubWidth(width);
    render(
      <SidebarProvider>
        <Probe />
      </SidebarProvider>,
    );
    const seen = [screen.getByTestId("state").textContent];
    act(() => {
      fireEvent.keyDown(window, { key: "b", metaKey: true });
    });
    seen.push(screen.getByTestId("state").textContent);
    act(() => {
      fireEvent.keyDown(document.body, { key: "b", ctrlKey: true });
    });
    seen.push(screen.getByTestId("state").textContent);
    expect(seen).toEqual(states);
  });
});
