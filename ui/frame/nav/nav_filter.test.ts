import { describe, expect, it } from "vitest";
import { defaultNavLayout } from "@/data/defaults";
import { arrangeNavigation, isNavEntryActive, type NavViewer } from "./nav_filter";
import { navigationTable } from "./nav_table";

const SITE = "https://uvostudio.com";
const table = navigationTable(SITE);
const labels = (viewer: NavViewer) => {
  const { main, more } = arrangeNavigation(table, viewer, SITE);
  return { main: main.map((e) => e.label), more: more.map((e) => e.label) };
};

const teacher = { role: "teacher", isAdmin: false, isLinked: true, navLayout: defaultNavLayout("teacher") };
const linked = { role: "student", isAdmin: false, isLinked: true, navLayout: defaultNavLayout("student") };
const unlinked = { role: "student", isAdmin: false, isLinked: false, navLayout: defaultNavLayout("student") };

describe("what each kind of user sees", () => {
  it.each<{ name: string; viewer: NavViewer; main: string[]; more: string[] }>([
    {
      name: "teacher",
      viewer: teacher,
      main: ["Dashboard", "Students", "Planner", "Resources", "Booking", "Manage News"],
      more: [
        "Activity Log",
        "AI Lyric Tool",
        "My Profile",
        "Packages",
        "Top Charts",
        "Settings",
        "Website",
        "Provide Feedback",
      ],
    },
    {
      name: "teacher who is not linked to anyone still sees linked entries",
      viewer: { ...teacher, isLinked: false },
      main: ["Dashboard", "Students", "Planner", "Resources", "Booking", "Manage News"],
      more: [
        "Activity Log",
        "AI Lyric Tool",
        "My Profile",
        "Packages",
        "Top Charts",
        "Settings",
        "Website",
        "Provide Feedback",
      ],
    },
    {
      name: "linked student",
      viewer: linked,
      main: ["Dashboard", "My Songs", "My Notes", "Resources", "Booking"],
      more: [
        "Achievements & Rewards",
        "AI Lyric Tool",
        "My Profile",
        "Top Charts",
        "Settings",
        "Website",
        "Provide Feedback",
      ],
    },
    {
      name: "unlinked student",
      viewer: unlinked,
      main: ["Dashboard", "My Songs", "My Notes", "Resources"],
      more: ["Achievements & Rewards", "AI Lyric Tool", "My Profile", "Settings", "Website", "Provide Feedback"],
    },
    {
      name: "administrator teacher",
      viewer: { ...teacher, isAdmin: true },
      main: ["Dashboard", "Students", "Planner", "Resources", "Booking", "Manage News"],
      more: [
        "Activity Log",
        "AI Lyric Tool",
        "My Profile",
        "Packages",
        "Top Charts",
        "Admin Activity",
        "Settings",
        "Website",
        "Provide Feedback",
      ],
    },
    {
      name: "administrator unlinked student",
      viewer: { ...unlinked, isAdmin: true },
      main: ["Dashboard", "My Songs", "My Notes", "Resources"],
      more: [
        "Achievements & Rewards",
        "AI Lyric Tool",
        "My Profile",
        "Admin Activity",
        "Settings",
        "Website",
        "Provide Feedback",
      ],
    },
    {
      name: "profile without a role",
      viewer: { role: undefined, isAdmin: false, isLinked: true, navLayout: {} },
      main: ["Dashboard", "Resources", "AI Lyric Tool", "My Profile", "Provide Feedback"],
      more: ["Settings", "Website"],
    },
    {
      name: "student without a layout has every movable entry in the main list",
      viewer: { ...unlinked, navLayout: undefined },
      main: [
        "Dashboard",
        "My Songs",
        "My Notes",
        "Resources",
        "AI Lyric Tool",
        "My Profile",
        "Achievements & Rewards",
        "Provide Feedback",
      ],
      more: ["Settings", "Website"],
    },
    {
      name: "songs moved under More sort among the others, ahead of Settings",
      viewer: { ...linked, navLayout: { ...defaultNavLayout("student"), "/songs": "more" } },
      main: ["Dashboard", "My Notes", "Resources", "Booking"],
      more: [
        "Achievements & Rewards",
        "AI Lyric Tool",
        "My Profile",
        "My Songs",
        "Top Charts",
        "Settings",
        "Website",
        "Provide Feedback",
      ],
    },
    {
      name: "fixed entries ignore the layout",
      viewer: { ...linked, navLayout: { "/dashboard": "more", "/settings": "main" } },
      main: [
        "Dashboard",
        "My Songs",
        "My Notes",
        "Resources",
        "Booking",
        "AI Lyric Tool",
        "My Profile",
        "Achievements & Rewards",
        "Top Charts",
        "Provide Feedback",
      ],
      more: ["Settings", "Website"],
    },
  ])("$name", ({ viewer, main, more }) => {
    expect(labels(viewer)).toEqual({ main, more });
  });

  it("linking and unlinking add and remove Booking and Top Charts", () => {
    const before = labels(unlinked);
    const after = labels(linked);
    const all = (x: { main: string[]; more: string[] }) => [...x.main, ...x.more];
    expect(all(after).filter((l) => !all(before).includes(l))).toEqual(["Booking", "Top Charts"]);
  });
});

describe("active entry", () => {
  const entry = (href: string) => table.find((e) => e.href === href)!;
  it.each([
    { href: "/dashboard", path: "/dashboard", active: true },
    { href: "/dashboard", path: "/dashboard/", active: true },
    { href: "/dashboard", path: "/dashboard/extra", active: false },
    { href: "/teacher/students", path: "/teacher/students", active: true },
    { href: "/teacher/students", path: "/teacher/students/", active: true },
    { href: "/teacher/students", path: "/teacher/students-archive", active: true },
    { href: "/teacher/students", path: "/teacher/student-profile", active: false },
    { href: "/feedback", path: "/feedback/item/", active: true },
    { href: "/songs", path: "/settings", active: false },
    { href: SITE, path: "/", active: false },
    { href: SITE, path: SITE, active: false },
  ])("$href on $path is $active", ({ href, path, active }) => {
    expect(isNavEntryActive(entry(href), path)).toBe(active);
  });

  it("every entry but the external one matches by prefix", () => {
    expect(table.filter((e) => !e.matchStartsWith).map((e) => e.label)).toEqual(["Website"]);
  });
});
