// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WelcomeCard } from "./welcome_card";

function mount() {
  return render(<WelcomeCard id="hello" title="Welcome aboard" body="Start here." />);
}

describe("WelcomeCard", () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("shows for the rest of the first session, then never again", async () => {
    mount();
    expect(await screen.findByText("Welcome aboard")).toBeInTheDocument();
    expect(localStorage.getItem("amp:welcome:hello")).toBe("seen");
    expect(sessionStorage.getItem("amp:welcome:hello:session")).toBe("1");
    cleanup();
    mount();
    expect(await screen.findByText("Welcome aboard")).toBeInTheDocument();
    cleanup();
    sessionStorage.clear(); // a new browser session
    mount();
    await act(async () => {});
    expect(screen.queryByText("Welcome aboard")).toBeNull();
  });

  it("stays hidden once dismissed and calls on dismiss", async () => {
    const onDismiss = vi.fn();
    render(<WelcomeCard id="hello" title="Welcome aboard" onDismiss={onDismiss} />);
    fireEvent.click(await screen.findByRole("button", { name: "Dismiss" }));
    expect(onDismiss).toHaveBeenCalledOnce();
    expect(screen.queryByText("Welcome aboard")).toBeNull();
    expect(localStorage.getItem("amp:welcome:hello")).toBe("dismissed");
    cleanup();
    mount();
    await act(async () => {});
    expect(screen.queryByText("Welcome aboard")).toBeNull();
  });

  it("shows every time when storage throws", async () => {
    const fail = () => {
      throw new DOMException("denied", "SecurityError");
    };
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(fail);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(fail);
    for (let i = 0; i < 2; i++) {
      mount();
      expect(await screen.findByText("Welcome aboard")).toBeInTheDocument();
      cleanup();
    }
  });
});
