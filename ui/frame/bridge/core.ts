// Calls into the desktop shell: commands, channels, resources and events. Only the desktop path imports this.

import { BRIDGE_GLOBAL_NAMES, EVENT_BRIDGE_GLOBAL_NAME, type EventBridge, type ShellBridge } from "./globals";
import { ChannelOrder, type ChannelPayload } from "./channel";

function bridge(): ShellBridge {
  const w = window as unknown as Record<string, ShellBridge | undefined>;
  for (const name of BRIDGE_GLOBAL_NAMES) {
    const b = w[name];
    if (b && typeof b.invoke === "function") return b;
  }
  throw new Error("The desktop shell bridge is not available.");
}

/** Runs the shell command `cmd` ("plugin:<service>|<command>"); rejects with the shell's error text. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke<T>(cmd, args);
}

/** A handler the shell can send numbered messages to; pass it as a command argument. */
export class Channel<T = unknown> {
  readonly id: number;

  constructor(onMessage: (message: T) => void) {
    const b = bridge();
    const order = new ChannelOrder<T>(onMessage, () => b.unregisterCallback(this.id));
    this.id = b.transformCallback<ChannelPayload<T>>((payload) => order.receive(payload));
  }

  /** How the channel travels inside command arguments. */
  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

/** An object held by the shell, named by its resource id. */
export class Resource {
  constructor(readonly rid: number) {}

  close(): Promise<void> {
    return invoke<void>("plugin:resources|close", { rid: this.rid });
  }
}

export type EventTarget = { kind: "Any" } | { kind: "AnyLabel"; label: string };
export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** Listens to the shell event `event`; completes with a function that stops listening. */
export async function listen<T>(
  event: string,
  handler: (e: ShellEvent<T>) => void,
  target: EventTarget = { kind: "Any" },
): Promise<() => Promise<void>> {
  const b = bridge();
  const handlerId = b.transformCallback<ShellEvent<T>>(handler);
  const eventId = await invoke<number>("plugin:event|listen", { event, target, handler: handlerId });
  return async () => {
    const events = (window as unknown as Record<string, EventBridge | undefined>)[EVENT_BRIDGE_GLOBAL_NAME];
    events?.unregisterListener(event, eventId);
    await invoke<void>("plugin:event|unlisten", { event, eventId });
  };
}
