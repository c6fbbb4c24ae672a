// Profile pictures on the real uvo-backend: only images of at most 2,097,152 bytes are stored, and whatever is
// stored is served so that it can never run as a page of this origin (SVG as a download; every file nosniff).
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { backendMissing } from "@/backend/sdk/internal/test_server";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";

vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64");
const SVG = Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" onload="alert(document.cookie)"><script>alert(1)</script></svg>');
const HTML = Buffer.from("<!doctype html><script>fetch('/v1/db/get')</script>");

describe.skipIf(backendMissing)("profile picture uploads and serving", () => {
  let server: Backend;
  let uid = "";
  let token = "";

  beforeAll(async () => {
    server = await startBackend();
    const r = await call(server.origin, "POST", "/v1/auth/signUp", { email: `pic-${Date.now()}@example.com`, password: "secret1" });
    uid = (r.body.user as { uid: string }).uid;
    token = r.body.idToken as string;
  });
  afterAll(async () => server?.stop());

  const objectPath = () => `avatars/${uid}/profilePicture`;
  const upload = (type: string | null, body: Buffer) =>
    fetch(`${server.origin}/v1/storage/o?name=${encodeURIComponent(objectPath())}`, {
      method: "POST",
      headers: { ...(type ? { "Content-Type": type } : {}), Authorization: `Bearer ${token}` },
      body: new Uint8Array(body),
    });

  it.each([
    // declared type, body → upload status, then as served: type, disposition
    ["image/png", PNG, 200, "image/png", "inline"],
    ["image/png", Buffer.alloc(2_097_152), 200, "image/png", "inline"],
    ["image/png", Buffer.alloc(2_097_153), 403, null, null],
    ["text/html", HTML, 403, null, null],
    ["application/octet-stream", PNG, 403, null, null],
    [null, PNG, 403, null, null],
    ["image/svg+xml", SVG, 200, "application/octet-stream", "attachment"],
    ["image/svg+xml; charset=utf-8", SVG, 200, "application/octet-stream", "attachment"],
    ["IMAGE/SVG+XML", SVG, 403, null, null],
    // A page that claims to be a picture is served as a picture the browser will not sniff.
    ["image/png", HTML, 200, "image/png", "inline"],
    ["image/html", HTML, 200, "application/octet-stream", "attachment"],
  ])("declared type %s, case %#", async (type, body, status, servedType, disposition) => {
    const up = await upload(type, body);
    expect(up.status).toBe(status);
    if (status !== 200) return;
    const meta = (await up.json()) as { downloadTokens: string };
    const served = await fetch(`${server.origin}/v1/storage/o/${encodeURIComponent(objectPath())}?alt=media&token=${encodeURIComponent(meta.downloadTokens)}`);
    expect(served.status).toBe(200);
    expect(served.headers.get("content-type")).toBe(servedType);
    expect(served.headers.get("content-disposition")).toBe(disposition);
    expect(served.headers.get("x-content-type-options")).toBe("nosniff");
    expect(served.headers.get("content-security-policy")).toContain("sandbox");
    expect(Buffer.from(await served.arrayBuffer()).equals(body)).toBe(true);
  });

  it("says which limit a too-large picture passed", async () => {
    const up = await upload("image/jpeg", Buffer.alloc(2_097_153));
    expect(up.status).toBe(403);
    expect(JSON.stringify(await up.json())).toContain("at most 2097152 bytes");
  });
});
