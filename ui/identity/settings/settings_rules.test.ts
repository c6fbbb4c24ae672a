import { describe, expect, it, vi } from "vitest";
import {
  avatarFileProblem,
  avatarLetter,
  currentColourTheme,
  deletionConfirmed,
  storedNavLayout,
  toastSwitchOn,
  workingNavMap,
} from "@/data/accounts/settings_rules";
import { arrangeNavigation } from "@/ui/frame/nav/nav_filter";
import { navigationTable } from "@/ui/frame/nav/nav_table";
import { navigationCardRows } from "./nav_rows";
import { saveToastSwitch } from "./toast_switch_flow";

const MOVABLE = [
  ["/teacher/students", "Students"],
  ["/teacher/planner", "Planner"],
  ["/songs", "My Songs"],
  ["/notes", "My Notes"],
  ["/resources", "Resources"],
  ["/booking", "Booking"],
  ["/teacher/news", "Manage News"],
  ["/teacher/packages", "Packages"],
  ["/lyrics", "AI Lyric Tool"],
  ["/teacher/activity", "Activity Log"],
  ["/profile", "My Profile"],
  ["/store", "Achievements & Rewards"],
  ["/top-charts", "Top Charts"],
  ["/feedback", "Provide Feedback"],
];
const WEB = "https://uvostudio.com";

describe("Navigation card rows", () => {
  it.each([
    [
      "student",
      false,
      ["/songs", "/notes", "/store"],
      ["/teacher/students", "/teacher/planner", "/booking", "/top-charts"],
    ],
    ["student", true, ["/songs", "/booking", "/top-charts"], ["/teacher/students", "/teacher/news"]],
    ["teacher", true, ["/teacher/students", "/teacher/planner", "/top-charts"], ["/songs", "/notes", "/store"]],
  ] as const)(
    "lists all 14 movable routes in order for a %s (linked %s); the sidebar still filters by role",
    (role, isLinked, shown, hidden) => {
      const rows = navigationCardRows(WEB);
      expect(rows.map((r) => [r.href, r.label])).toEqual(MOVABLE);
      // Every row placed in "main" for this role: the sidebar keeps only what the role may use.
      const layout = workingNavMap(
        rows.map((r) => r.href),
        {},
      );
      const sidebar = arrangeNavigation(
        navigationTable(WEB),
        { role, isAdmin: false, isLinked, navLayout: layout },
        WEB,
      );
      const hrefs = [...sidebar.main, ...sidebar.more].map((e) => e.href);
      for (const h of shown) expect(hrefs).toContain(h);
      for (const h of hidden) expect(hrefs).not.toContain(h);
    },
  );

  it("fills the working map from the stored layout, with main for anything else", () => {
    const routes = MOVABLE.map(([r]) => r);
    const map = workingNavMap(routes, {
      "/store": "more",
      "/songs": "main",
      "/notes": "elsewhere",
      "/unknown": "more",
    });
    expect(Object.keys(map)).toEqual(routes);
    expect(map["/store"]).toBe("more");
    expect(map["/notes"]).toBe("main");
    expect(Object.values(map).filter((p) => p === "more")).toHaveLength(1);
    expect(workingNavMap(routes, undefined)["/feedback"]).toBe("main");
    expect(storedNavLayout(undefined)).toEqual({});
    expect(storedNavLayout({ "/store": "more", "/x": 3 })).toEqual({ "/store": "more" });
  });
});

describe('"Preferences Updated" after a toast switch', () => {
  it.each([
    // switch, stored general before, stored coin before, new value, save fails → toasts
    ["showPageUpdateToasts", true, true, false, false, ["Preferences Updated"]],
    ["showPageUpdateToasts", false, true, true, false, []],
    ["showPageUpdateToasts", undefined, undefined, false, false, ["Preferences Updated"]],
    ["showUvoCoinToasts", true, false, true, false, ["Preferences Updated"]],
    ["showUvoCoinToasts", true, true, false, false, ["Preferences Updated"]],
    ["showUvoCoinToasts", false, false, true, false, []],
    ["showUvoCoinToasts", false, true, false, false, []],
    ["showUvoCoinToasts", undefined, false, true, false, ["Preferences Updated"]],
    ["showUvoCoinToasts", true, false, true, true, ["Error"]],
    ["showPageUpdateToasts", false, true, true, true, ["Error"]],
  ] as const)(
    "%s with general %s / coins %s, switched to %s (fails %s) → %j",
    async (key, general, coins, next, fails, shown) => {
      const prefs: Record<string, unknown> = {};
      if (general !== undefined) prefs.showPageUpdateToasts = general;
      if (coins !== undefined) prefs.showUvoCoinToasts = coins;
      const saved: [string, boolean][] = [];
      const toasts: string[] = [];
      const spy = vi.spyOn(console, "error").mockImplementation(() => {});
      const ok = await saveToastSwitch(key, next, {
        prefs,
        save: async (k, v) => {
          if (fails) throw new Error("offline");
          saved.push([k, v]);
        },
        refreshProfile: async () => {},
        toast: (t) => void toasts.push(t.title),
      });
      expect(ok).toBe(!fails);
      expect(saved).toEqual(fails ? [] : [[key, next]]);
      expect(toasts).toEqual(shown);
      if (fails) expect(spy).toHaveBeenCalledWith("Error saving " + key + " preference:", expect.any(Error));
      spy.mockRestore();
    },
  );

  it.each([
    [{}, true, true],
    [{ showPageUpdateToasts: false }, false, true],
    [{ showUvoCoinToasts: false }, true, false],
    [{ showPageUpdateToasts: null, showUvoCoinToasts: 0 }, true, true],
  ])("reads the switches of %j as general %s, coins %s", (prefs, general, coins) => {
    expect(toastSwitchOn(prefs, "showPageUpdateToasts")).toBe(general);
    expect(toastSwitchOn(prefs, "showUvoCoinToasts")).toBe(coins);
  });
});

describe("profile picture and letter", () => {
  it.each([
    [{ type: "image/png", size: 2_097_152 }, null],
    [{ type: "image/jpeg", size: 1 }, null],
    [{ type: "image/png", size: 2_097_153 }, "File Too Large"],
    [{ type: "text/html", size: 10 }, "Invalid File Type"],
    [{ type: "", size: 10 }, "Invalid File Type"],
    [{ type: "application/pdf", size: 5_000_000 }, "Invalid File Type"],
  ])("%j → %s", (file, title) => {
    expect(avatarFileProblem(file)?.title ?? null).toBe(title);
  });

  it.each([
    ["ada lovelace", "a@x.com", "A"],
    ["  ", "bob@x.com", "B"],
    ["", "", "U"],
    [null, null, "U"],
    ["élan", null, "É"],
  ])("name %j, e-mail %j → %s", (name, email, letter) => {
    expect(avatarLetter(name, email)).toBe(letter);
  });
});

describe("colour theme and deletion", () => {
  it.each([
    [{}, "magenta"],
    [{ theme: "orange" }, "orange"],
    [{ theme: "blue" }, "blue"],
  ])("%j marks %s", (prefs, theme) => {
    expect(currentColourTheme(prefs)).toBe(theme);
  });

  it.each([
    ["DELETE", true],
    ["delete", false],
    [" DELETE", false],
    ["DELETE ", false],
    ["", false],
  ])("%j confirms: %s", (typed, ok) => {
    expect(deletionConfirmed(typed)).toBe(ok);
  });
});
