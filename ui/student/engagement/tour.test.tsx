// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Tour, type TourDefinition } from "./tour";

const tour: TourDefinition = {
  id: "first",
  title: "Welcome tour",
  steps: [
    { target: "songs", title: "Your songs", body: "Everything you learn." },
    { target: "missing", title: "Nowhere", body: "No such element.", advance: "click" },
  ],
};

describe("Tour", () => {
  afterEach(cleanup);

  it("walks the steps with the keyboard, completes on the last, closes on Escape", async () => {
    const onClose = vi.fn();
    const onComplete = vi.fn();
    render(
      <>
        <button data-tour-id="songs">Songs</button>
        <Tour tour={tour} open onClose={onClose} onComplete={onComplete} />
      </>,
    );
    const card = screen.getByRole("dialog", { name: "Welcome tour" });
    expect(card).toHaveTextContent("Welcome tour · 1/2");
    expect(screen.getByRole("button", { name: "Back" })).toBeDisabled();
    fireEvent.keyDown(window, { key: "ArrowRight" });
    expect(card).toHaveTextContent("Welcome tour · 2/2");
    expect(card).toHaveTextContent("Click the highlighted control to continue.");
    expect(screen.getByRole("button", { name: "Done" })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    expect(card).toHaveTextContent("1/2");
    fireEvent.keyDown(window, { key: "Enter" });
    fireEvent.keyDown(window, { key: "Enter" });
    expect(onComplete).toHaveBeenCalledWith("first");
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("a click on the target of a click step advances", async () => {
    const clickTour: TourDefinition = { ...tour, steps: [{ ...tour.steps[0], advance: "click" }, tour.steps[1]] };
    render(
      <>
        <button data-tour-id="songs">Songs</button>
        <Tour tour={clickTour} open onClose={() => {}} />
      </>,
    );
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Songs" }));
      await new Promise((r) => setTimeout(r, 10));
    });
    expect(screen.getByRole("dialog", { name: "Welcome tour" })).toHaveTextContent("2/2");
  });
});
