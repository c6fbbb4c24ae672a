// One WebSocket per database instance carrying every listener (multiplexed by target id): connects on
// the first listener, authenticates with the current ID token, reconnects with back-off and listens
// again, and notices a lost connection with its own heartbeat.
import type { App } from "../app";
import { getToken, onTokenChange } from "../internal/token";
import { FirestoreError, errorFromWire } from "./errors";

/** The WebSocket constructor to use: globalThis.WebSocket, or one given by tests (the `ws` package). */
type SocketLike = {
  readyState: number;
  send(data: string): void;
  close(code?: number, reason?: string): void;
  onopen: ((ev: unknown) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
};
export type WebSocketConstructor = new (url: string) => SocketLike;

let socketImpl: WebSocketConstructor | null = null;

/** Tests only: the WebSocket implementation for runtimes without a global one (Node 20). */
export function setWebSocketImplementation(impl: WebSocketConstructor | null): void {
  socketImpl = impl;
}

export interface ServerMessage {
  type: string;
  target?: number;
  id?: number;
  initial?: boolean;
  path?: string;
  doc?: WireDocument | null;
  changes?: { type: "added" | "modified" | "removed"; doc?: WireDocument; path?: string }[];
  error?: { code: string; message: string };
}

export interface WireDocument {
  path: string;
  fields: Record<string, import("./values").WireValue>;
  createTime: number;
  updateTime: number;
}

interface ListenerEntry {
  spec: Record<string, unknown>;
  onMessage: (m: ServerMessage) => void;
  onError: (e: FirestoreError) => void;
}

const HEARTBEAT_MS = 15_000;
const SILENCE_MS = 40_000;

export class Connection {
  private socket: SocketLike | null = null;
  private ready = false;
  private nextTarget = 1;
  private readonly listeners = new Map<number, ListenerEntry>();
  private attempts = 0;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private heartbeat: ReturnType<typeof setInterval> | null = null;
  private lastHeard = 0;
  private terminated = false;
  private readonly stopTokenWatch: () => void;

  constructor(private readonly app: App) {
    this.stopTokenWatch = onTokenChange(app, () => {
      if (this.ready) void this.authenticateAndListen();
    });
  }

  /** Starts a listener; returns the function that ends it. */
  listen(
    spec: Record<string, unknown>,
    onMessage: (m: ServerMessage) => void,
    onError: (e: FirestoreError) => void,
  ): () => void {
    if (this.terminated) {
      onError(new FirestoreError("failed-precondition", "The client has been terminated."));
      return () => {};
    }
    const target = this.nextTarget++;
    this.listeners.set(target, { spec, onMessage, onError });
    if (this.ready) this.send({ op: "listen", target, ...spec });
    else this.ensureSocket();
    return () => {
      if (!this.listeners.delete(target)) return;
      if (this.ready) this.send({ op: "unlisten", target });
    };
  }

  /** Closes the socket for good (terminate()). */
  close(): void {
    this.terminated = true;
    this.stopTokenWatch();
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    this.stopHeartbeat();
    this.listeners.clear();
    const s = this.socket;
    this.socket = null;
    this.ready = false;
    if (s) {
      s.onclose = null;
      s.onmessage = null;
      s.onerror = null;
      s.close();
    }
  }

  private url(): string {
    return this.app.backendOrigin.replace(/^http/, "ws") + "/v1/ws";
  }

  private ensureSocket(): void {
    if (this.socket || this.terminated || this.reconnectTimer) return;
    const Impl = socketImpl ?? (globalThis as unknown as { WebSocket?: WebSocketConstructor }).WebSocket;
    if (!Impl) {
      const e = new FirestoreError("unavailable", "No WebSocket implementation is available.");
      for (const l of this.listeners.values()) l.onError(e);
      this.listeners.clear();
      return;
    }
    const socket = new Impl(this.url());
    this.socket = socket;
    socket.onopen = () => {
      this.attempts = 0;
      this.lastHeard = Date.now();
      this.startHeartbeat();
      void this.authenticateAndListen();
    };
    socket.onmessage = (ev) => {
      this.lastHeard = Date.now();
      let message: ServerMessage | ServerMessage[];
      try {
        message = JSON.parse(String(ev.data)) as ServerMessage | ServerMessage[];
      } catch {
        return;
      }
      // Several listeners changed by one commit arrive together as an array.
      for (const m of Array.isArray(message) ? message : [message]) this.dispatch(m);
    };
    socket.onerror = () => {};
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.ready = false;
      this.stopHeartbeat();
      this.scheduleReconnect();
    };
  }

  private async authenticateAndListen(): Promise<void> {
    const socket = this.socket;
    const token = await getToken(this.app);
    if (socket !== this.socket || !socket) return;
    this.send({ op: "auth", token });
    this.ready = true;
    // The server forgets every listener of a connection when it authenticates: listen again.
    for (const [target, l] of this.listeners) this.send({ op: "listen", target, ...l.spec });
  }

  private dispatch(message: ServerMessage): void {
    if (message.type === "auth" && message.error) {
      const e = errorFromWire(message.error);
      for (const l of this.listeners.values()) l.onError(e);
      this.listeners.clear();
      return;
    }
    if (message.target === undefined) return;
    const entry = this.listeners.get(message.target);
    if (!entry) return;
    if (message.type === "error") {
      this.listeners.delete(message.target);
      entry.onError(errorFromWire(message.error));
      return;
    }
    if (message.type === "snapshot") entry.onMessage(message);
  }

  private send(message: Record<string, unknown>): void {
    const s = this.socket;
    if (s && s.readyState === 1) s.send(JSON.stringify(message));
  }

  private scheduleReconnect(): void {
    if (this.terminated || this.listeners.size === 0) return;
    const delay = Math.min(10_000, 250 * 2 ** this.attempts) * (0.75 + Math.random() * 0.5);
    this.attempts = Math.min(this.attempts + 1, 10);
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.ensureSocket();
    }, delay);
  }

  private startHeartbeat(): void {
    this.stopHeartbeat();
    this.heartbeat = setInterval(() => {
      if (Date.now() - this.lastHeard > SILENCE_MS) {
        // Nothing heard for too long: treat the connection as lost.
        const s = this.socket;
        if (s) {
          s.onclose?.({});
          s.onclose = null;
          s.close();
        }
        return;
      }
      this.send({ op: "ping" });
    }, HEARTBEAT_MS);
    (this.heartbeat as { unref?: () => void }).unref?.();
  }

  private stopHeartbeat(): void {
    if (this.heartbeat) clearInterval(this.heartbeat);
    this.heartbeat = null;
  }
}
