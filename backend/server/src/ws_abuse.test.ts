// Hostile WebSocket clients against the real uvo-backend: no sequence of client actions may end the process.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import WebSocket from "ws";
import { backendMissing } from "@/backend/sdk/internal/test_server";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

const MiB = 1 << 20;

function open(origin: string): Promise<WebSocket> {
  const ws = new WebSocket(origin.replace("http", "ws") + "/v1/ws", { maxPayload: 64 * MiB });
  return new Promise((resolve, reject) => {
    ws.once("open", () => resolve(ws));
    ws.once("error", reject);
  });
}

/** A commit whose unknown write kind is echoed in the (large) error answer. */
function bigBadCommit(id: number, bytes: number): string {
  return JSON.stringify({ op: "commit", id, writes: [{ op: "x".repeat(bytes), path: "a/b" }] });
}

async function healthy(origin: string): Promise<boolean> {
  try {
    return (await fetch(`${origin}/healthz`)).status === 200;
  } catch {
    return false;
  }
}

describe.skipIf(backendMissing)("hostile WebSocket clients", () => {
  let server: Backend;
  let token = "";

  beforeAll(async () => {
    server = await startBackend();
    const r = await call(server.origin, "POST", "/v1/auth/signUp", { email: `flood-${Date.now()}@example.com`, password: "secret1" });
    token = r.body.idToken as string;
  });

  afterAll(async () => {
    await server?.stop();
  });

  it.each([
    ["a signed-out client", false],
    ["a signed-in client", true],
  ])("%s sending 10 MiB messages without reading, then hanging up, leaves the server running", async (_, signIn) => {
    for (let round = 0; round < 2; round++) {
      const ws = await open(server.origin);
      ws.on("error", () => {}); // the server may drop the connection while we still send
      if (signIn) {
        ws.send(JSON.stringify({ op: "auth", id: 0, token }));
        await new Promise((r) => ws.once("message", r));
      }
      // Stop reading: answers pile up in the server's send queue past its limit.
      (ws as unknown as { _socket: { pause(): void } })._socket.pause();
      for (let i = 1; i <= 10; i++) ws.send(bigBadCommit(i, 10 * MiB - 200));
      // Time for the server to read them all and queue the answers past its limit (a slow, shared machine).
      await new Promise((r) => setTimeout(r, 8000));
      ws.terminate();
    }
    await new Promise((r) => setTimeout(r, 500));
    expect(server.process.exitCode).toBeNull();
    expect(server.process.signalCode).toBeNull();
    expect(await healthy(server.origin)).toBe(true);
  });
});
