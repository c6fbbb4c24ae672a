// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Checklist, type ChecklistStep } from "./checklist";
import { burstClock } from "./milestone_rung";

const steps = (a: boolean, b: boolean): ChecklistStep[] => [
  { id: "a", label: "Add a song", done: a },
  { id: "b", label: "Write a note", done: b, action: { label: "Open notes", href: "/notes" } },
];

describe("Checklist", () => {
  beforeEach(() => {
    localStorage.clear();
    burstClock.reset();
  });
  afterEach(cleanup);

  it("counts, calls on complete once per completion, and celebrates once per browser", () => {
    const done = vi.fn();
    const { rerender } = render(
      <Checklist id="first" title="First steps" steps={steps(true, false)} onComplete={done} />,
    );
    expect(screen.getByText("1/2")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Open notes" })).toHaveAttribute("href", "/notes");
    rerender(<Checklist id="first" title="First steps" steps={steps(true, true)} onComplete={done} />);
    rerender(<Checklist id="first" title="First steps" steps={steps(true, true)} onComplete={done} />);
    expect(done).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem("amp:milestone:checklist:first")).toBe("1");
    rerender(<Checklist id="first" title="First steps" steps={steps(false, true)} onComplete={done} />);
    rerender(<Checklist id="first" title="First steps" steps={steps(true, true)} onComplete={done} />);
    expect(done).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("region", { name: "First steps" })).toBeInTheDocument();
  });
});
