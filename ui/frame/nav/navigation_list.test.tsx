// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultNavLayout } from "@/data/defaults";
import { SessionContext, type Session } from "../session_context";
import { NavigationList } from "./navigation_list";

let pathname = "/dashboard/";
vi.mock("next/navigation", () => ({ usePathname: () => pathname }));

afterEach(cleanup);

function session(over: Partial<Session> & { role?: string; layout?: Record<string, string> }): Session {
  const { role, layout, ...rest } = over;
  return {
    user: {
      uid: "u1",
      email: "t@x.org",
      displayName: "T",
      photoURL: null,
      providerId: "password",
      emailVerified: true,
      getIdToken: async () => "",
    } as unknown as Session["user"],
    userProfileData: role
      ? { role: role as "student", email: "t@x.org", preferences: { navLayout: layout as Record<string, "more"> } }
      : null,
    loading: false,
    isLinked: false,
    signOut: async () => {},
    ...rest,
  };
}

function renderList(value: Session, onNavigate = () => {}) {
  const view = render(
    <SessionContext.Provider value={value}>
      <NavigationList onNavigate={onNavigate} />
    </SessionContext.Provider>,
  );
  const rerender = (next: Session) =>
    view.rerender(
      <SessionContext.Provider value={next}>
        <NavigationList onNavigate={onNavigate} />
      </SessionContext.Provider>,
    );
  return { rerender };
}

const mainLabels = () =>
  within(screen.getByRole("navigation"))
    .getAllByRole("listitem")
    .map((li) => li.textContent);

describe("navigation list", { timeout: 30_000 }, () => {
  it("shows a spinner until the first load ends, and never again", () => {
    const { rerender } = renderList(session({ loading: true, role: "student", layout: defaultNavLayout("student") }));
    expect(screen.getByRole("status")).toBeInTheDocument();
    expect(screen.queryByRole("navigation")).toBeNull();
    rerender(session({ role: "student", layout: defaultNavLayout("student") }));
    expect(screen.getByRole("navigation")).toBeInTheDocument();
    rerender(session({ loading: true, role: "student", layout: defaultNavLayout("student") }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByRole("navigation")).toBeInTheDocument();
  });

  it("renders the main list, then the More section closed at first, opening in its order", () => {
    pathname = "/teacher/students/";
    renderList(session({ role: "teacher", layout: defaultNavLayout("teacher"), isLinked: true }));
    expect(mainLabels()).toEqual(["Dashboard", "Students", "Planner", "Resources", "Booking", "Manage News"]);
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    expect(mainLabels()).toEqual([
      "Dashboard",
      "Students",
      "Planner",
      "Resources",
      "Booking",
      "Manage News",
      "Activity Log",
      "AI Lyric Tool",
      "My Profile",
      "Packages",
      "Top Charts",
      "Settings",
      "Website",
      "Provide Feedback",
    ]);
    expect(screen.getByRole("link", { name: "Students" })).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("link", { name: "Dashboard" })).not.toHaveAttribute("aria-current");
    const website = screen.getByRole("link", { name: "Website" });
    expect(website).toHaveAttribute("target", "_blank");
    expect(website).not.toHaveAttribute("aria-current");
  });

  it("wraps every entry in its tour anchor and runs the callback on every click", () => {
    pathname = "/dashboard/";
    const onNavigate = vi.fn();
    renderList(session({ role: "student", layout: {}, isLinked: false }), onNavigate);
    const anchors = [...document.querySelectorAll("[data-tour-id]")].map((el) => el.getAttribute("data-tour-id"));
    expect(anchors).toEqual([
      "nav-/dashboard",
      "nav-/songs",
      "nav-/notes",
      "nav-/resources",
      "nav-/lyrics",
      "nav-/profile",
      "nav-/store",
      "nav-/feedback",
    ]);
    fireEvent.click(screen.getByRole("link", { name: "My Songs" }));
    fireEvent.click(screen.getByRole("link", { name: "Dashboard" }));
    expect(onNavigate).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("link", { name: "Dashboard" })).toHaveAttribute("aria-current", "page");
  });

  it("shows Booking and Top Charts once the student is linked, and removes them on unlinking", () => {
    const layout = defaultNavLayout("student");
    const { rerender } = renderList(session({ role: "student", layout, isLinked: false }));
    expect(screen.queryByRole("link", { name: "Booking" })).toBeNull();
    act(() => rerender(session({ role: "student", layout, isLinked: true })));
    expect(screen.getByRole("link", { name: "Booking" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    expect(screen.getByRole("link", { name: "Top Charts" })).toBeInTheDocument();
    act(() => rerender(session({ role: "student", layout, isLinked: false })));
    expect(screen.queryByRole("link", { name: "Booking" })).toBeNull();
    expect(screen.queryByRole("link", { name: "Top Charts" })).toBeNull();
  });
});
