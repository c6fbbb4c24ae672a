// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { BRIDGE_GLOBAL_NAMES, EVENT_BRIDGE_GLOBAL_NAME } from "./globals";
import { loadDeepLink, loadOpener, loadProcess, loadSignInBridges, loadUpdater } from "./index";

// A scripted shell on the window: records every command (as the JSON the shell would receive) and keeps
// the callbacks the UI registers, so the test can play the shell's side.
class ScriptedShell {
  calls: { cmd: string; args: unknown }[] = [];
  callbacks = new Map<number, (payload: unknown) => void>();
  unregistered: number[] = [];
  removedListeners: [string, number][] = [];
  answers: Record<string, unknown> = {};
  private nextId = 1;

  invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    this.calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
    if (cmd === "plugin:opener|open_url" && String(args.url).startsWith("file:"))
      throw "Not allowed to open file: addresses";
    return this.answers[cmd] ?? null;
  };
  transformCallback = (cb: (payload: unknown) => void) => {
    const id = this.nextId++;
    this.callbacks.set(id, cb);
    return id;
  };
  unregisterCallback = (id: number) => {
    this.unregistered.push(id);
    this.callbacks.delete(id);
  };
}

const w = window as unknown as Record<string, unknown>;
let shell: ScriptedShell;

beforeEach(() => {
  shell = new ScriptedShell();
  w[BRIDGE_GLOBAL_NAMES[0]] = shell;
  w[EVENT_BRIDGE_GLOBAL_NAME] = { unregisterListener: (e: string, id: number) => shell.removedListeners.push([e, id]) };
});
afterEach(() => {
  delete w[BRIDGE_GLOBAL_NAMES[0]];
  delete w[EVENT_BRIDGE_GLOBAL_NAME];
});

describe("bridge wrappers", () => {
  it.each([
    {
      name: "open an address",
      run: async () => (await loadOpener()).openUrl("https://uvostudio.com/support"),
      want: [{ cmd: "plugin:opener|open_url", args: { url: "https://uvostudio.com/support" } }],
    },
    {
      name: "current deep link",
      run: async () => (await loadDeepLink()).getCurrent(),
      want: [{ cmd: "plugin:deep-link|get_current", args: {} }],
    },
    {
      name: "check for an update",
      run: async () => (await loadUpdater()).check(),
      want: [{ cmd: "plugin:updater|check", args: {} }],
    },
    {
      name: "restart",
      run: async () => (await loadProcess()).relaunch(),
      want: [{ cmd: "plugin:process|restart", args: {} }],
    },
  ])("$name sends its command", async ({ run, want }) => {
    await run();
    expect(shell.calls).toEqual(want);
  });

  it("a refused command rejects with the shell's error text", async () => {
    const { openUrl } = await loadSignInBridges();
    await expect(openUrl("file:///etc/passwd")).rejects.toBe("Not allowed to open file: addresses");
  });

  it("listens to opened addresses and stops listening", async () => {
    shell.answers["plugin:event|listen"] = 42;
    const { onOpenUrl } = await loadDeepLink();
    const seen: string[][] = [];
    const stop = await onOpenUrl((urls) => seen.push(urls));
    const listen = shell.calls[0] as { cmd: string; args: { event: string; target: unknown; handler: number } };
    expect(listen).toEqual({
      cmd: "plugin:event|listen",
      args: { event: "deep-link://new-url", target: { kind: "Any" }, handler: expect.any(Number) },
    });
    shell.callbacks.get(listen.args.handler)!({
      event: "deep-link://new-url",
      id: 42,
      payload: ["redovivid://auth-callback#a=1"],
    });
    expect(seen).toEqual([["redovivid://auth-callback#a=1"]]);
    await stop();
    expect(shell.removedListeners).toEqual([["deep-link://new-url", 42]]);
    expect(shell.calls.at(-1)).toEqual({
      cmd: "plugin:event|unlisten",
      args: { event: "deep-link://new-url", eventId: 42 },
    });
  });

  it("download and install passes a channel and a resource id, and progress arrives in order", async () => {
    shell.answers["plugin:updater|check"] = { rid: 7, currentVersion: "1.0.0", version: "1.1.0" };
    const { check } = await loadUpdater();
    const update = await check();
    expect(update?.version).toBe("1.1.0");
    const progress: unknown[] = [];
    await update!.downloadAndInstall((e) => progress.push(e));
    const call = shell.calls.at(-1) as { cmd: string; args: { onEvent: string; rid: number } };
    expect(call.cmd).toBe("plugin:updater|download_and_install");
    expect(call.args.rid).toBe(7);
    const id = Number(call.args.onEvent.replace(/^__CHANNEL__:/, ""));
    expect(call.args.onEvent).toBe(`__CHANNEL__:${id}`);
    const send = shell.callbacks.get(id)!;
    send({ index: 1, message: { event: "Progress", data: { chunkLength: 10 } } });
    send({ index: 2, end: true });
    expect(shell.unregistered).toEqual([]);
    send({ index: 0, message: { event: "Started", data: { contentLength: 10 } } });
    expect(progress).toEqual([
      { event: "Started", data: { contentLength: 10 } },
      { event: "Progress", data: { chunkLength: 10 } },
    ]);
    expect(shell.unregistered).toEqual([id]);
    await update!.close();
    expect(shell.calls.at(-1)).toEqual({ cmd: "plugin:resources|close", args: { rid: 7 } });
  });

  it("in a browser no wrapper loads", async () => {
    delete w[BRIDGE_GLOBAL_NAMES[0]];
    for (const load of [loadOpener, loadDeepLink, loadSignInBridges, loadUpdater, loadProcess]) {
      await expect(load()).rejects.toThrow("This operation is only available in the desktop program.");
    }
    expect(shell.calls).toEqual([]);
  });
});
