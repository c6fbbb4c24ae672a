// The request helper against a loopback HTTP server that echoes what it received.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { request, type Answer, type BackendRequest } from "./request";

let server: Server;
let origin = "";

beforeAll(async () => {
  server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on("data", (c: Buffer) => chunks.push(c));
    req.on("end", () => {
      const url = new URL(req.url ?? "/", "http://x");
      if (url.pathname === "/slow") return void setTimeout(() => res.end("{}"), 2_000);
      if (url.pathname === "/text") return void res.end("not json");
      if (url.pathname === "/bytes") return void res.end(Buffer.from([0, 1, 2, 255]));
      res.statusCode = Number(url.searchParams.get("status") ?? 200);
      res.setHeader("Content-Type", "application/json");
      res.end(
        JSON.stringify({
          method: req.method,
          authorization: req.headers.authorization ?? null,
          contentType: req.headers["content-type"] ?? null,
          body: Buffer.concat(chunks).toString("utf8"),
        }),
      );
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
});

const passThrough = {
  unreachable: (cause: unknown, timedOut: boolean) => Object.assign(new Error("unreachable"), { cause, timedOut }),
  rejected: (answer: Answer) => (answer.ok ? null : Object.assign(new Error("rejected"), { answer })),
};

describe("request", () => {
  it.each<{ name: string; req: BackendRequest; want: Record<string, unknown> }>([
    {
      name: "no body: GET without headers",
      req: {},
      want: { method: "GET", authorization: null, contentType: null, body: "" },
    },
    {
      name: "JSON body: POST as JSON",
      req: { json: { a: 1 } },
      want: { method: "POST", contentType: "application/json", body: '{"a":1}' },
    },
    {
      name: "raw body with its type",
      req: { body: "abc", contentType: "text/plain" },
      want: { method: "POST", contentType: "text/plain", body: "abc" },
    },
    { name: "a token: bearer header", req: { token: "t0k" }, want: { authorization: "Bearer t0k" } },
    { name: "an empty token: no header", req: { token: "" }, want: { authorization: null } },
    {
      name: "a named method",
      req: { method: "DELETE", token: "t" },
      want: { method: "DELETE", authorization: "Bearer t" },
    },
  ])("sends $name", async ({ req, want }) => {
    const answer = await request(`${origin}/echo`, req, passThrough);
    expect(answer).toMatchObject({ status: 200, ok: true, bytes: null });
    expect(answer.json).toMatchObject(want);
  });

  it("hands a refused answer, parsed, to the module's mapping", async () => {
    const error = await request(`${origin}/echo?status=403`, { read: "bytes" }, passThrough).catch((e: unknown) => e);
    expect(error).toMatchObject({
      message: "rejected",
      answer: { status: 403, ok: false, json: { method: "GET" }, bytes: null },
    });
  });

  it("keeps bytes for a bytes read and marks a body that is not JSON", async () => {
    const bytes = await request(`${origin}/bytes`, { read: "bytes" }, passThrough);
    expect(new Uint8Array(bytes.bytes!)).toEqual(new Uint8Array([0, 1, 2, 255]));
    expect(bytes.json).toBeUndefined();
    const text = await request(`${origin}/text`, {}, passThrough);
    expect(text).toMatchObject({ ok: true, json: undefined, bytes: null });
  });

  it.each([
    { name: "a closed port", url: () => "http://127.0.0.1:1/", timeoutMs: undefined, timedOut: false },
    { name: "an answer later than the time limit", url: () => `${origin}/slow`, timeoutMs: 100, timedOut: true },
  ])("maps $name to the module's unreachable error", async ({ url, timeoutMs, timedOut }) => {
    const error = await request(url(), { timeoutMs }, passThrough).catch((e: unknown) => e);
    expect(error).toMatchObject({ message: "unreachable", timedOut });
  });
});
