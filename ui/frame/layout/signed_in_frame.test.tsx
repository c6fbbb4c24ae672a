// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SessionContext, type Session } from "../session_context";
import { SignedInFrame } from "./signed_in_frame";

const replace = vi.fn();
vi.mock("next/navigation", () => ({ useRouter: () => ({ replace }), usePathname: () => "/dashboard/" }));

afterEach(() => {
  cleanup();
  replace.mockReset();
});

const user = { uid: "u1", email: "sam@x.org", displayName: "Sam", photoURL: null } as unknown as Session["user"];
const base: Session = { user: null, userProfileData: null, loading: false, isLinked: false, signOut: async () => {} };

describe("signed-in frame", { timeout: 30_000 }, () => {
  it.each([
    { name: "loading", session: { ...base, loading: true }, spinner: true, page: false, redirect: false },
    { name: "signed out", session: base, spinner: false, page: false, redirect: true },
    {
      name: "signed in",
      session: { ...base, user, userProfileData: { role: "student" as const } },
      spinner: false,
      page: true,
      redirect: false,
    },
  ])("$name", ({ session, spinner, page, redirect }) => {
    render(
      <SessionContext.Provider value={session}>
        <SignedInFrame>
          <p>page body</p>
        </SignedInFrame>
      </SessionContext.Provider>,
    );
    expect(screen.queryAllByRole("status", { name: "Loading" }).length > 0).toBe(spinner);
    expect(screen.queryByText("page body") !== null).toBe(page);
    expect(screen.queryByRole("button", { name: "Toggle sidebar" }) !== null).toBe(page);
    if (redirect) expect(replace).toHaveBeenCalledWith("/auth/login");
    else expect(replace).not.toHaveBeenCalled();
  });

  it("the avatar shows the first letter of the display name", () => {
    render(
      <SessionContext.Provider value={{ ...base, user, userProfileData: { role: "student", displayName: "sam" } }}>
        <SignedInFrame>
          <p>page body</p>
        </SignedInFrame>
      </SessionContext.Provider>,
    );
    expect(screen.getByRole("button", { name: "User menu" })).toHaveTextContent("S");
    expect(
      screen.getByText("This is a Beta version for user testing. Bugs may appear. Please", { exact: false }),
    ).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "report them here" })).toHaveAttribute("href", "/feedback");
  });
});

describe("sidebar in the frame", { timeout: 30_000 }, () => {
  it("collapses to icons with Control+B and shows the two foot links", async () => {
    const { fireEvent, act } = await import("@testing-library/react");
    render(
      <SessionContext.Provider value={{ ...base, user, userProfileData: { role: "student" } }}>
        <SignedInFrame>
          <p>page body</p>
        </SignedInFrame>
      </SessionContext.Provider>,
    );
    expect(screen.getByText("Uvo Studio")).toBeInTheDocument();
    act(() => {
      fireEvent.keyDown(window, { key: "b", ctrlKey: true });
    });
    expect(document.querySelector("aside")).toHaveAttribute("data-state", "collapsed");
    expect(screen.queryByText("Uvo Studio")).toBeNull();
    expect(screen.getByRole("link", { name: "Report Feedback (Beta)" })).toHaveAttribute("href", "/feedback");
    expect(screen.getByRole("link", { name: "Support the developer" })).toHaveAttribute("target", "_blank");
    expect(screen.queryByText("report them here")).toBeNull();
  });
});

describe("sidebar on a narrow window", { timeout: 30_000 }, () => {
  it.each([
    { name: "a navigation entry", link: "My Songs" },
    { name: "the foot's feedback link", link: "report them here" },
  ])("opens as a sheet from the header's menu button and closes when $name is clicked", async ({ link }) => {
    const { fireEvent, act } = await import("@testing-library/react");
    vi.stubGlobal("matchMedia", (q: string) => ({
      matches: q.includes("max-width: 767px"),
      media: q,
      addEventListener() {},
      removeEventListener() {},
    }));
    try {
      render(
        <SessionContext.Provider value={{ ...base, user, userProfileData: { role: "student" } }}>
          <SignedInFrame>
            <p>page body</p>
          </SignedInFrame>
        </SessionContext.Provider>,
      );
      expect(document.querySelector("aside")).toBeNull();
      expect(screen.queryByRole("dialog")).toBeNull();
      act(() => {
        fireEvent.click(screen.getByRole("button", { name: "Toggle sidebar" }));
      });
      const sheet = screen.getByRole("dialog");
      expect(sheet).toHaveAttribute("data-sidebar", "sheet");
      act(() => {
        fireEvent.click(screen.getByRole("link", { name: link }));
      });
      expect(screen.queryByRole("dialog")).toBeNull();
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
