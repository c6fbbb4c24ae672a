// @vitest-environment jsdom
// The calendar section's own behaviour around its server calls: loading and retrying, failed saves that change
// nothing on screen, confirmation toasts only where the profile allows them, and a copy the browser refuses.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalendarSettings } from "@/data/calendar/calendar_settings";

const calls = vi.hoisted(() => ({
  getCalendarSettings: vi.fn(),
  updateCalendarSettings: vi.fn(),
  deviceTimeZone: vi.fn(() => "Europe/Berlin"),
  toast: vi.fn(),
  profile: { preferences: { showPageUpdateToasts: true } } as { preferences: { showPageUpdateToasts: boolean } },
}));
vi.mock("@/data/calendar/calendar_settings", () => ({
  getCalendarSettings: calls.getCalendarSettings,
  updateCalendarSettings: calls.updateCalendarSettings,
  deviceTimeZone: calls.deviceTimeZone,
}));
vi.mock("@/ui/frame", () => ({ toast: calls.toast }));
vi.mock("@/ui/identity", () => ({ useAuth: () => ({ user: { uid: "u1" }, userProfileData: calls.profile }) }));

import { CalendarFeedSettings } from "./calendar_feed_settings";

const OFF: CalendarSettings = { feedEnabled: false, feedUrl: null, reminder: "24h", timeZone: "Europe/Berlin" };
const ON: CalendarSettings = { ...OFF, feedEnabled: true, feedUrl: "http://127.0.0.1:8790/v1/calendar/feed/abc.ics" };

describe("CalendarFeedSettings", () => {
  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    calls.profile.preferences.showPageUpdateToasts = true;
  });
  afterEach(() => {
    cleanup();
    vi.clearAllMocks();
    vi.restoreAllMocks();
  });

  it("offers a retry when the settings cannot be loaded", async () => {
    calls.getCalendarSettings.mockRejectedValueOnce(new Error("offline")).mockResolvedValueOnce(OFF);
    render(<CalendarFeedSettings />);
    expect(await screen.findByText("Could not load your calendar settings.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByRole("switch", { name: "Calendar feed" })).not.toBeChecked();
    expect(calls.getCalendarSettings).toHaveBeenCalledTimes(2);
  });

  it("keeps the server's copy of the device's time zone current", async () => {
    calls.getCalendarSettings.mockResolvedValue({ ...OFF, timeZone: null });
    calls.updateCalendarSettings.mockResolvedValue(OFF);
    render(<CalendarFeedSettings />);
    await screen.findByRole("switch", { name: "Calendar feed" });
    await waitFor(() => expect(calls.updateCalendarSettings).toHaveBeenCalledWith({ timeZone: "Europe/Berlin" }));
  });

  it("a failed switch leaves the feed off and says so", async () => {
    calls.getCalendarSettings.mockResolvedValue(OFF);
    calls.updateCalendarSettings.mockRejectedValue(new Error("unavailable"));
    render(<CalendarFeedSettings />);
    fireEvent.click(await screen.findByRole("switch", { name: "Calendar feed" }));
    await waitFor(() =>
      expect(calls.toast).toHaveBeenCalledWith({
        title: "Error",
        description: "Could not update your calendar feed.",
        variant: "destructive",
      }),
    );
    expect(screen.getByRole("switch", { name: "Calendar feed" })).not.toBeChecked();
    expect(screen.queryByLabelText("Subscription address")).toBeNull();
  });

  it.each([
    [true, 1],
    [false, 0],
  ])("confirms a saved choice only where the profile allows page toasts (%s)", async (allowed, toasts) => {
    calls.profile.preferences.showPageUpdateToasts = allowed;
    calls.getCalendarSettings.mockResolvedValue(OFF);
    calls.updateCalendarSettings.mockResolvedValue({ ...OFF, reminder: "off" });
    render(<CalendarFeedSettings />);
    fireEvent.change(await screen.findByLabelText("Lesson reminders"), { target: { value: "off" } });
    await waitFor(() => expect(calls.updateCalendarSettings).toHaveBeenCalledWith({ reminder: "off" }));
    await waitFor(() => expect(screen.getByLabelText("Lesson reminders")).toHaveValue("off"));
    expect(calls.toast).toHaveBeenCalledTimes(toasts);
  });

  it("a refused copy selects the address for copying by hand", async () => {
    calls.getCalendarSettings.mockResolvedValue(ON);
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: vi.fn().mockRejectedValue(new Error("denied")) },
    });
    render(<CalendarFeedSettings />);
    const address = (await screen.findByLabelText("Subscription address")) as HTMLInputElement;
    expect(address.value).toBe(ON.feedUrl);
    address.setSelectionRange(ON.feedUrl!.length, ON.feedUrl!.length);
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    await waitFor(() =>
      expect(calls.toast).toHaveBeenCalledWith({
        title: "Copy Failed",
        description: "Select the address and copy it by hand.",
        variant: "destructive",
      }),
    );
    expect([address.selectionStart, address.selectionEnd]).toEqual([0, ON.feedUrl!.length]);
  });
});
