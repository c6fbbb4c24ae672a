// @vitest-environment jsdom
// The hand-off through the real bridge wrappers, with a scripted shell on the window playing the program's side.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BRIDGE_GLOBAL_NAMES, EVENT_BRIDGE_GLOBAL_NAME } from "../bridge/globals";
import { MISMATCH_MESSAGE, NO_CREDENTIAL_MESSAGE, TIMED_OUT_MESSAGE } from "./hand_off";
import { signInWithDesktopBrowser } from "./sign_in_with_desktop_browser";

class ScriptedShell {
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  callbacks = new Map<number, (payload: unknown) => void>();
  current: string[] | null = null;
  openError: string | null = null;
  private openedUrl: (url: string) => void = () => undefined;
  opened = { promise: new Promise<string>((resolve) => (this.openedUrl = resolve)) };
  private nextId = 1;

  invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    this.calls.push({ cmd, args });
    if (cmd === "plugin:event|listen") return 7;
    if (cmd === "plugin:deep-link|get_current") return this.current;
    if (cmd === "plugin:opener|open_url") {
      if (this.openError) throw this.openError;
      this.openedUrl(String(args.url));
    }
    return null;
  };
  transformCallback = (cb: (payload: unknown) => void) => {
    const id = this.nextId++;
    this.callbacks.set(id, cb);
    return id;
  };
  unregisterCallback = (id: number) => this.callbacks.delete(id);

  /** The system hands the program an opened address. */
  deliver(url: string) {
    const listen = this.calls.find((c) => c.cmd === "plugin:event|listen")!;
    this.callbacks.get(listen.args.handler as number)!({ event: "deep-link://new-url", id: 7, payload: [url] });
  }
  unlistened() {
    return this.calls.filter((c) => c.cmd === "plugin:event|unlisten").length;
  }
  /** The request state of the hand-off address the program opened. */
  async state() {
    return new URL(await this.opened.promise).searchParams.get("state")!;
  }
}

const w = window as unknown as Record<string, unknown>;
let shell: ScriptedShell;
beforeEach(() => {
  shell = new ScriptedShell();
  w[BRIDGE_GLOBAL_NAMES[0]] = shell;
  w[EVENT_BRIDGE_GLOBAL_NAME] = { unregisterListener: () => undefined };
});
afterEach(() => {
  vi.useRealTimers();
  delete w[BRIDGE_GLOBAL_NAMES[0]];
  delete w[EVENT_BRIDGE_GLOBAL_NAME];
});

const answer = (fragment: string, state: string) => `redovivid://auth-callback#${fragment}&state=${state}`;

describe("signInWithDesktopBrowser", () => {
  it("opens the hand-off page with a fresh state after listening and asking for the current link", async () => {
    const attempt = signInWithDesktopBrowser("google", "https://app.example/");
    const url = new URL(await shell.opened.promise);
    expect(url.origin + url.pathname).toBe("https://app.example/auth/desktop/");
    expect(url.searchParams.get("provider")).toBe("google");
    expect(url.searchParams.get("redirect")).toBe("redovivid://auth-callback");
    expect(url.searchParams.get("state")).toMatch(/^[0-9a-f]{32}$/);
    expect(shell.calls.map((c) => c.cmd)).toEqual([
      "plugin:event|listen",
      "plugin:deep-link|get_current",
      "plugin:opener|open_url",
    ]);
    expect(shell.calls[0].args.event).toBe("deep-link://new-url");
    shell.deliver(answer("provider=google&id_token=tok", url.searchParams.get("state")!));
    await expect(attempt).resolves.toEqual({ provider: "google", idToken: "tok" });
  });

  it.each([
    {
      name: "Google tokens",
      fragment: "provider=google&id_token=h.p.s&access_token=ya29",
      want: { provider: "google", idToken: "h.p.s", accessToken: "ya29" },
    },
    { name: "no provider", fragment: "id_token=h.p.s", want: { provider: "google", idToken: "h.p.s" } },
  ])("completes with $name and stops listening", async ({ fragment, want }) => {
    const attempt = signInWithDesktopBrowser("google", "https://app.example");
    shell.deliver(answer(fragment, await shell.state()));
    await expect(attempt).resolves.toEqual(want);
    await vi.waitFor(() => expect(shell.unlistened()).toBe(1));
  });

  it.each([
    {
      name: "another attempt's state",
      fragment: "id_token=tok",
      state: () => "f".repeat(32),
      message: MISMATCH_MESSAGE,
    },
    { name: "the page's error", fragment: "error=Popup%20was%20blocked", state: null, message: "Popup was blocked" },
    { name: "no id token", fragment: "provider=google", state: null, message: NO_CREDENTIAL_MESSAGE },
  ])("an event with $name fails the attempt", async ({ fragment, state, message }) => {
    const attempt = signInWithDesktopBrowser("google", "https://app.example");
    const own = await shell.state();
    shell.deliver(answer(fragment, state ? state() : own));
    await expect(attempt).rejects.toThrow(message);
    await vi.waitFor(() => expect(shell.unlistened()).toBe(1));
  });

  it("a current link left by an earlier attempt is ignored, not a failure", async () => {
    shell.current = [answer("provider=google&id_token=old", "a".repeat(32))];
    const attempt = signInWithDesktopBrowser("google", "https://app.example");
    const state = await shell.state();
    shell.deliver(answer("provider=google&id_token=new", state));
    await expect(attempt).resolves.toEqual({ provider: "google", idToken: "new" });
  });

  it("once settled, later answers are not examined", async () => {
    const attempt = signInWithDesktopBrowser("google", "https://app.example");
    const state = await shell.state();
    shell.deliver(answer("id_token=first", state));
    shell.deliver(answer("id_token=second", "b".repeat(32)));
    await expect(attempt).resolves.toEqual({ provider: "google", idToken: "first" });
  });

  it("a refused open fails the attempt with the shell's error text", async () => {
    shell.openError = "Not allowed to open this address";
    await expect(signInWithDesktopBrowser("google", "https://app.example")).rejects.toThrow(
      "Not allowed to open this address",
    );
  });

  it("without an answer the attempt ends after 300,000 ms with the time-out message", async () => {
    vi.useFakeTimers();
    const attempt = signInWithDesktopBrowser("apple", "https://app.example");
    let result: string | null = null;
    const outcome = attempt
      .then(
        () => "completed",
        (e: Error) => e.message,
      )
      .then((r) => (result = r));
    await shell.opened.promise;
    await vi.advanceTimersByTimeAsync(299_999);
    shell.deliver("https://not-an-answer.example/");
    await vi.advanceTimersByTimeAsync(0);
    expect(result).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toBe(TIMED_OUT_MESSAGE);
    await vi.waitFor(() => expect(shell.unlistened()).toBe(1));
  });

  it("outside the desktop program nothing is opened", async () => {
    delete w[BRIDGE_GLOBAL_NAMES[0]];
    await expect(signInWithDesktopBrowser("google", "https://app.example")).rejects.toThrow(
      "only available in the desktop program",
    );
    expect(shell.calls).toEqual([]);
  });
});
