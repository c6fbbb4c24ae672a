// The global names under which the desktop shell puts its bridge objects before any page script runs.

/** The command bridge: `invoke`, `transformCallback`, `unregisterCallback`. First name is the one used for calls. */
export const BRIDGE_GLOBAL_NAMES = ["__UVO_INTERNALS__", "__UVO__"] as const;
/** The event service's bridge object: `unregisterListener`. */
export const EVENT_BRIDGE_GLOBAL_NAME = "__UVO_EVENT_INTERNALS__";

export interface ShellBridge {
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>, options?: Record<string, unknown>): Promise<T>;
  transformCallback<T = unknown>(callback: (payload: T) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

export interface EventBridge {
  unregisterListener(event: string, eventId: number): void;
}
