// `uvo-backend users ...` against a data folder that the real server uses: list, disable, enable,
// set-password (from standard input) and verify, each seen by the running server's sign-in.
import { execFileSync, spawnSync } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { call, startBackend, type Backend } from "@/backend/sdk/auth/test_support";
import { BACKEND_BINARY, backendMissing } from "@/backend/sdk/internal/test_server";

// Real processes on a shared machine: generous limits (not performance assertions).
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

describe.skipIf(backendMissing)("uvo-backend users", () => {
  let server: Backend;
  const email = `operator-${Date.now()}@example.com`;
  const users = (args: string[], input?: string) =>
    spawnSync(BACKEND_BINARY, ["users", ...args, "--data-dir", server.dataDir], { input, encoding: "utf8" });
  const signIn = (password: string) => call(server.origin, "POST", "/v1/auth/signInWithPassword", { email, password });

  beforeAll(async () => {
    server = await startBackend();
    await call(server.origin, "POST", "/v1/auth/signUp", { email, password: "secret1", displayName: "Oli Operator" });
  });
  afterAll(async () => {
    await server?.stop();
  });

  it("lists, disables, enables and sets a password", async () => {
    const list = execFileSync(BACKEND_BINARY, ["users", "list", "--data-dir", server.dataDir], { encoding: "utf8" });
    const row = list.split("\n").find((l) => l.includes(email))!.split("\t");
    expect(row.slice(1, 4)).toEqual([email, "Oli Operator", "enabled"]);

    expect(users(["disable", email]).status).toBe(0);
    const refused = await signIn("secret1");
    expect((refused.body.error as { code: string }).code).toBe("auth/user-disabled");
    expect(users(["list"]).stdout).toContain(`${email}\tOli Operator\tdisabled`);

    expect(users(["enable", email]).status).toBe(0);
    expect((await signIn("secret1")).status).toBe(200);

    const set = users(["set-password", email], "brand-new-pw\n");
    expect(set.status).toBe(0);
    expect(set.stdout).not.toContain("brand-new-pw");
    expect((await signIn("secret1")).status).toBe(400);
    expect((await signIn("brand-new-pw")).status).toBe(200);
  });

  it("verifies an address, which the next session's token carries", async () => {
    const before = await signIn("brand-new-pw");
    expect((before.body.user as { emailVerified: boolean }).emailVerified).toBe(false);
    const verified = users(["verify", email.toUpperCase()]);
    expect(verified.status).toBe(0);
    const after = await signIn("brand-new-pw");
    expect((after.body.user as { emailVerified: boolean }).emailVerified).toBe(true);
    const claims = JSON.parse(Buffer.from((after.body.idToken as string).split(".")[1], "base64url").toString("utf8"));
    expect(claims.email_verified).toBe(true);
  });

  it("refuses unknown accounts, weak passwords and unknown commands", () => {
    const cases: [string[], string | undefined, number][] = [
      [["disable", "nobody@example.com"], undefined, 1],
      [["verify", "nobody@example.com"], undefined, 1],
      [["verify"], undefined, 2],
      [["set-password", email], "123\n", 1],
      [["frobnicate"], undefined, 2],
      [["disable"], undefined, 2],
    ];
    for (const [args, input, status] of cases) expect(users(args, input).status, args.join(" ")).toBe(status);
  });
});
