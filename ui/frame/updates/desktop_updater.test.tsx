// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BRIDGE_GLOBAL_NAMES } from "../bridge/globals";
import { DesktopUpdater } from "./desktop_updater";

const HOUR = 3_600_000;
// The first check loads the update flow module, which takes real time on a busy machine.
const WAIT = { timeout: 15_000 };

// The shell's side: the manifest's offer, the install's channel messages and its outcome.
class ScriptedShell {
  calls: string[] = [];
  offer: { version: string; body?: string } | null = null;
  checkError: string | null = null;
  callbacks = new Map<number, (payload: unknown) => void>();
  channel: ((payload: unknown) => void) | null = null;
  finishInstall: ((error?: string) => void) | null = null;
  private nextId = 1;
  private nextRid = 1;
  invoke = (cmd: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    this.calls.push(cmd);
    if (cmd === "plugin:updater|check") {
      if (this.checkError) return Promise.reject(this.checkError);
      return Promise.resolve(
        this.offer && { rid: this.nextRid++, currentVersion: "0.2.1", rawJson: {}, ...this.offer },
      );
    }
    if (cmd === "plugin:updater|download_and_install") {
      const id = Number(String(JSON.parse(JSON.stringify(args)).onEvent).replace("__CHANNEL__:", ""));
      this.channel = this.callbacks.get(id)!;
      return new Promise((resolve, reject) => {
        this.finishInstall = (error) => (error ? reject(error) : resolve(null));
      });
    }
    if (cmd === "plugin:process|restart") return new Promise(() => {}); // the program restarts
    return Promise.resolve(null);
  };
  transformCallback = (cb: (payload: unknown) => void) => {
    const id = this.nextId++;
    this.callbacks.set(id, cb);
    return id;
  };
  unregisterCallback = (id: number) => this.callbacks.delete(id);
  private index = 0;
  send(message: unknown) {
    this.channel!({ index: this.index++, message });
  }
}

const w = window as unknown as Record<string, unknown>;
let shell: ScriptedShell;
const checks = () => shell.calls.filter((c) => c === "plugin:updater|check").length;
const bannerText = () => screen.queryByTestId("desktop-updater")?.textContent ?? null;

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-12-16T09:00:00Z") });
  shell = new ScriptedShell();
  shell.offer = { version: "0.3.0", body: "Faster start." };
  w[BRIDGE_GLOBAL_NAMES[0]] = shell;
});
afterEach(() => {
  cleanup();
  delete w[BRIDGE_GLOBAL_NAMES[0]];
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("DesktopUpdater", { timeout: 30_000 }, () => {
  it("in a browser shows nothing and never checks", async () => {
    delete w[BRIDGE_GLOBAL_NAMES[0]];
    render(<DesktopUpdater />);
    await advance(2 * 14_400_000);
    expect(bannerText()).toBeNull();
    expect(shell.calls).toEqual([]);
  });

  it("offers a newer build 3 s after mount, with its notes", async () => {
    render(<DesktopUpdater />);
    await advance(2_999);
    expect(checks()).toBe(0);
    await advance(1);
    await vi.waitFor(() => expect(screen.getByText("Update available")).toBeInTheDocument(), WAIT);
    expect(screen.getByText("Uvo Studio 0.3.0 is ready to install. Faster start.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Update & restart" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Later" })).toBeInTheDocument();
    expect(screen.getByTitle("Dismiss")).toBeInTheDocument();
  });

  it("without notes the sentence ends at the full stop", async () => {
    shell.offer = { version: "0.2.2" };
    render(<DesktopUpdater />);
    await advance(3_000);
    await vi.waitFor(() => expect(screen.getByText("Uvo Studio 0.2.2 is ready to install.")).toBeInTheDocument(), WAIT);
  });

  it("Later snoozes that version for 24 hours; a newer one shows at once", async () => {
    render(<DesktopUpdater />);
    await advance(3_000);
    await vi.waitFor(() => expect(screen.getByText("Update available")).toBeInTheDocument(), WAIT);
    fireEvent.click(screen.getByRole("button", { name: "Later" }));
    expect(bannerText()).toBeNull();
    // Four hours later the same version is found again: still hidden.
    await advance(4 * HOUR);
    await vi.waitFor(() => expect(checks()).toBe(2), WAIT);
    await advance(0);
    expect(bannerText()).toBeNull();
    // A newer version is shown.
    shell.offer = { version: "0.3.1" };
    await advance(4 * HOUR);
    await vi.waitFor(() => expect(screen.getByText("Uvo Studio 0.3.1 is ready to install.")).toBeInTheDocument(), WAIT);
  });

  it("the close button snoozes like Later; a failed check shows nothing", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<DesktopUpdater />);
    await advance(3_000);
    await vi.waitFor(() => expect(screen.getByText("Update available")).toBeInTheDocument(), WAIT);
    fireEvent.click(screen.getByTitle("Dismiss"));
    expect(bannerText()).toBeNull();
    shell.checkError = "update endpoint did not respond with a successful status code";
    await advance(4 * HOUR);
    await vi.waitFor(() => expect(log).toHaveBeenCalledWith("update check failed", shell.checkError), WAIT);
    expect(bannerText()).toBeNull();
  });

  it("focus checks only four hours after the last check", async () => {
    render(<DesktopUpdater />);
    await advance(3_000);
    await vi.waitFor(() => expect(checks()).toBe(1), WAIT);
    await advance(HOUR);
    window.dispatchEvent(new Event("focus"));
    await advance(0);
    expect(checks()).toBe(1);
    // The computer slept: the clock moved five hours while no timer ran.
    vi.setSystemTime(Date.now() + 5 * HOUR);
    window.dispatchEvent(new Event("focus"));
    await vi.waitFor(() => expect(checks()).toBe(2), WAIT);
  });

  it("Update & restart shows the download, then restarts; no checks meanwhile", async () => {
    render(<DesktopUpdater />);
    await advance(3_000);
    await vi.waitFor(() => expect(screen.getByText("Update available")).toBeInTheDocument(), WAIT);
    fireEvent.click(screen.getByRole("button", { name: "Update & restart" }));
    await vi.waitFor(() => expect(shell.channel).not.toBeNull(), WAIT);
    expect(bannerText()).toContain("Updating…");
    expect(bannerText()).toContain("Downloading… — Uvo Studio will restart automatically.");
    expect(screen.queryByTitle("Dismiss")).toBeNull();
    act(() => shell.send({ event: "Started", data: { contentLength: 2000 } }));
    act(() => shell.send({ event: "Progress", data: { chunkLength: 673 } }));
    expect(screen.getByText("Downloading 34% — Uvo Studio will restart automatically.")).toBeInTheDocument();
    // A check that falls due while installing is skipped.
    await advance(4 * HOUR);
    expect(checks()).toBe(1);
    act(() => shell.send({ event: "Progress", data: { chunkLength: 1327 } }));
    act(() => shell.send({ event: "Finished" }));
    expect(screen.getByText("Downloading 100% — Uvo Studio will restart automatically.")).toBeInTheDocument();
    await act(async () => shell.finishInstall!());
    await vi.waitFor(() => expect(shell.calls).toContain("plugin:process|restart"), WAIT);
  });

  it("a download without a size shows Downloading… throughout", async () => {
    render(<DesktopUpdater />);
    await advance(3_000);
    await vi.waitFor(() => expect(screen.getByText("Update available")).toBeInTheDocument(), WAIT);
    fireEvent.click(screen.getByRole("button", { name: "Update & restart" }));
    await vi.waitFor(() => expect(shell.channel).not.toBeNull(), WAIT);
    act(() => shell.send({ event: "Started", data: {} }));
    act(() => shell.send({ event: "Progress", data: { chunkLength: 5000 } }));
    act(() => shell.send({ event: "Finished" }));
    expect(screen.getByText("Downloading… — Uvo Studio will restart automatically.")).toBeInTheDocument();
  });

  it("a failed install shows Update failed with the text; Dismiss hides it; a later check offers again", async () => {
    render(<DesktopUpdater />);
    await advance(3_000);
    await vi.waitFor(() => expect(screen.getByText("Update available")).toBeInTheDocument(), WAIT);
    fireEvent.click(screen.getByRole("button", { name: "Update & restart" }));
    await vi.waitFor(() => expect(shell.finishInstall).not.toBeNull(), WAIT);
    await act(async () => shell.finishInstall!("signature verification failed: the data does not match its signature"));
    await vi.waitFor(() => expect(screen.getByText("Update failed")).toBeInTheDocument(), WAIT);
    expect(
      screen.getByText("signature verification failed: the data does not match its signature"),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(bannerText()).toBeNull();
    await advance(4 * HOUR);
    await vi.waitFor(() => expect(screen.getByText("Update available")).toBeInTheDocument(), WAIT);
  });
});
