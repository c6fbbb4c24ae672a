// Test helper: a PostgreSQL for the real-server tests. The cluster CTest or scripts/test.sh started (its
// address in the file UVO_TEST_PG_ENV_FILE names), or one started here with scripts/pg_test_cluster.sh; each
// caller gets a fresh database in it.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

export const PG_BIN = process.env.UVO_PG_BIN ?? "/usr/lib/postgresql/15/bin";
const SCRIPT = path.resolve("scripts", "pg_test_cluster.sh");
/** True when PostgreSQL 15 is not installed (scripts/setup.sh installs it). */
export const postgresMissing = !existsSync(path.join(PG_BIN, "initdb"));

export interface TestCluster {
  /** The address of the cluster's maintenance database, with its password. */
  url: string;
  /** Stops the cluster when this helper started it. */
  stop(): void;
}

function urlFrom(envFile: string): string {
  const line = readFileSync(envFile, "utf8")
    .split("\n")
    .find((l) => l.startsWith("UVO_TEST_DATABASE="));
  if (!line) throw new Error(`${envFile} names no test PostgreSQL`);
  return line.slice("UVO_TEST_DATABASE=".length);
}

/** The shared test cluster when one is running, else a new one of this process. */
export function testCluster(): TestCluster {
  const shared = process.env.UVO_TEST_PG_ENV_FILE;
  if (shared && existsSync(shared)) return { url: urlFrom(shared), stop() {} };
  const dir = mkdtempSync(path.join(tmpdir(), "uvo-pg-env-"));
  const envFile = path.join(dir, "cluster.env");
  execFileSync(SCRIPT, ["start", envFile], { stdio: ["ignore", "ignore", "inherit"] });
  return {
    url: urlFrom(envFile),
    stop() {
      execFileSync(SCRIPT, ["stop", envFile], { stdio: "ignore" });
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** A cluster command (crash, restart) on the cluster this process started; see scripts/pg_test_cluster.sh. */
export function clusterScript(action: string, envFile: string): void {
  execFileSync(SCRIPT, [action, envFile], { stdio: ["ignore", "ignore", "inherit"] });
}

let counter = 0;

/** A new empty UTF-8 database on the cluster at `clusterUrl`; returns its address. */
export function createDatabase(clusterUrl: string): string {
  // The name is made here from digits and letters only.
  const name = `uvo_vt_${process.pid}_${Date.now()}_${++counter}`;
  execFileSync(
    path.join(PG_BIN, "psql"),
    [clusterUrl, "-qAt", "-c", `CREATE DATABASE ${name} ENCODING 'UTF8' TEMPLATE template0`],
    {
      stdio: ["ignore", "ignore", "inherit"],
    },
  );
  return clusterUrl.slice(0, clusterUrl.lastIndexOf("/") + 1) + name;
}

/** Runs one SQL statement (fixed text from the test) on `databaseUrl` and returns its rows as text. */
export function sql(databaseUrl: string, statement: string): string[] {
  const out = execFileSync(path.join(PG_BIN, "psql"), [databaseUrl, "-qAt", "-c", statement], { encoding: "utf8" });
  return out.split("\n").filter((l) => l.length > 0);
}

/** The secret every test server on a shared database is given to seal the keys kept there. */
export const TEST_KEY_SECRET = "test-servers-share-this-key-secret-0123456789";

const perDataDir = new Map<string, string>();
let sharedCluster: TestCluster | null = null;

/**
 * The --database flag for a server on `dataDir` when the real-server suites run on PostgreSQL
 * (UVO_TEST_SERVER_DATABASE=postgresql): one database per data folder, so a server started again on the same
 * folder finds its documents. Empty for the embedded store.
 */
export function serverDatabaseArgs(dataDir: string): string[] {
  if (process.env.UVO_TEST_SERVER_DATABASE !== "postgresql") return [];
  let url = perDataDir.get(dataDir);
  if (!url) {
    sharedCluster ??= testCluster();
    url = createDatabase(sharedCluster.url);
    perDataDir.set(dataDir, url);
  }
  return ["--database", url, "--key-secret", TEST_KEY_SECRET];
}
