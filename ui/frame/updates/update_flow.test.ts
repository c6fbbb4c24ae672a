// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BRIDGE_GLOBAL_NAMES } from "../bridge/globals";
import { checkForUpdate, installAndRelaunch } from "./update_flow";

// The shell's side: answers commands and plays channel messages to the callback the UI registered.
class ScriptedShell {
  calls: string[] = [];
  callbacks = new Map<number, (payload: unknown) => void>();
  answers: Record<string, (args: Record<string, unknown>) => unknown> = {};
  private nextId = 1;
  invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    this.calls.push(cmd);
    const answer = this.answers[cmd];
    return answer ? answer(JSON.parse(JSON.stringify(args))) : null;
  };
  transformCallback = (cb: (payload: unknown) => void) => {
    const id = this.nextId++;
    this.callbacks.set(id, cb);
    return id;
  };
  unregisterCallback = (id: number) => this.callbacks.delete(id);
  // Sends `messages` on the channel named in `args.onEvent` (out of order when asked), then its end.
  play(args: Record<string, unknown>, messages: unknown[], order?: number[]) {
    const id = Number(String(args.onEvent).replace("__CHANNEL__:", ""));
    const cb = this.callbacks.get(id)!;
    for (const i of order ?? messages.map((_, i) => i)) cb({ index: i, message: messages[i] });
    cb({ index: messages.length, end: true });
  }
}

const w = window as unknown as Record<string, unknown>;
let shell: ScriptedShell;
beforeEach(() => {
  shell = new ScriptedShell();
  w[BRIDGE_GLOBAL_NAMES[0]] = shell;
});
afterEach(() => {
  delete w[BRIDGE_GLOBAL_NAMES[0]];
  vi.restoreAllMocks();
});

const description = { rid: 3, currentVersion: "0.2.1", version: "0.3.0", date: null, body: "Notes", rawJson: {} };

describe("checkForUpdate", () => {
  it("gives the update description, or null when there is none", async () => {
    shell.answers["plugin:updater|check"] = () => description;
    const update = await checkForUpdate();
    expect(update).toMatchObject({ rid: 3, version: "0.3.0", currentVersion: "0.2.1", body: "Notes" });
    shell.answers["plugin:updater|check"] = () => null;
    expect(await checkForUpdate()).toBeNull();
  });

  it("a failed check gives null and is written to the console", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    shell.answers["plugin:updater|check"] = () => {
      throw "update endpoint did not respond with a successful status code";
    };
    expect(await checkForUpdate()).toBeNull();
    expect(log).toHaveBeenCalledWith(
      "update check failed",
      "update endpoint did not respond with a successful status code",
    );
  });
});

describe("installAndRelaunch", () => {
  async function install(messages: unknown[], order?: number[]) {
    shell.answers["plugin:updater|check"] = () => description;
    shell.answers["plugin:updater|download_and_install"] = (args) => {
      expect(args.rid).toBe(3);
      shell.play(args, messages, order);
      return null;
    };
    const update = (await checkForUpdate())!;
    const reports: [number, number | null][] = [];
    await installAndRelaunch(update, (d, t) => reports.push([d, t]));
    return reports;
  }

  it.each([
    {
      name: "with a known size the last report reaches the total",
      messages: [
        { event: "Started", data: { contentLength: 300 } },
        { event: "Progress", data: { chunkLength: 100 } },
        { event: "Progress", data: { chunkLength: 200 } },
        { event: "Finished" },
      ],
      want: [
        [0, 300],
        [100, 300],
        [300, 300],
        [300, 300],
      ],
    },
    {
      name: "without a size the total stays null",
      messages: [
        { event: "Started", data: {} },
        { event: "Progress", data: { chunkLength: 10 } },
        { event: "Progress", data: { chunkLength: 5 } },
        { event: "Finished" },
      ],
      want: [
        [0, null],
        [10, null],
        [15, null],
        [15, null],
      ],
    },
    {
      name: "a null contentLength is no size",
      messages: [{ event: "Started", data: { contentLength: null } }, { event: "Finished" }],
      want: [
        [0, null],
        [0, null],
      ],
    },
    {
      name: "messages arriving out of order are reported in order",
      messages: [
        { event: "Started", data: { contentLength: 4 } },
        { event: "Progress", data: { chunkLength: 1 } },
        { event: "Progress", data: { chunkLength: 3 } },
        { event: "Finished" },
      ],
      order: [0, 2, 1, 3],
      want: [
        [0, 4],
        [1, 4],
        [4, 4],
        [4, 4],
      ],
    },
  ])("$name, then restarts", async ({ messages, order, want }) => {
    const reports = await install(messages, order);
    expect(reports).toEqual(want);
    expect(shell.calls).toEqual([
      "plugin:updater|check",
      "plugin:updater|download_and_install",
      "plugin:process|restart",
    ]);
  });

  it("a failed install rejects with the shell's text and does not restart", async () => {
    shell.answers["plugin:updater|check"] = () => description;
    shell.answers["plugin:updater|download_and_install"] = () => {
      throw "signature verification failed: the data does not match its signature";
    };
    const update = (await checkForUpdate())!;
    await expect(installAndRelaunch(update)).rejects.toBe(
      "signature verification failed: the data does not match its signature",
    );
    expect(shell.calls).not.toContain("plugin:process|restart");
  });

  it("a failed restart rejects with its text", async () => {
    shell.answers["plugin:updater|check"] = () => description;
    shell.answers["plugin:process|restart"] = () => {
      throw "failed to restart /opt/uvo-studio/uvo-studio: No such file or directory";
    };
    const update = (await checkForUpdate())!;
    await expect(installAndRelaunch(update)).rejects.toMatch(/^failed to restart/);
  });
});
