#include "uvo/postgres/migrations.h"

namespace uvo::postgres {
namespace {

// The advisory lock every migration run holds (an arbitrary constant: "uvo-mig" in ASCII).
constexpr int64_t kMigrationLock = 0x75766f2d6d6967;

Status roll_back_with(Connection& conn, Status s) {
  (void)conn.run("ROLLBACK");
  return s;
}

}  // namespace

const std::vector<Migration>& store_migrations() {
  static const std::vector<Migration> kMigrations = {
      {1, "documents, index entries, commit log",
       // Paths compare bytewise (C collation), as the embedded store compares them; index keys are bytes.
       R"sql(
CREATE TABLE docs (
  path text COLLATE "C" PRIMARY KEY,
  coll text COLLATE "C" NOT NULL,
  grp text COLLATE "C" NOT NULL,
  data bytea NOT NULL,
  ctime bigint NOT NULL,
  utime bigint NOT NULL
);
CREATE INDEX docs_coll ON docs (coll, path);
CREATE INDEX docs_grp ON docs (grp);
-- Index keys can be as long as the values they hold (a 1 MiB string), longer than a B-tree entry may be, so
-- the B-tree holds each key's first 1024 bytes and a digest of the whole key. Ordering by (head, k) is
-- ordering by k: two keys whose heads differ differ within those bytes.
CREATE TABLE idx (
  k bytea NOT NULL,
  head bytea GENERATED ALWAYS AS (substring(k FROM 1 FOR 1024)) STORED,
  path text COLLATE "C" NOT NULL
);
CREATE UNIQUE INDEX idx_key ON idx (head, sha256(k));
CREATE TABLE meta (
  key text PRIMARY KEY,
  value text NOT NULL
);
-- One row: the last commit's sequence number. A commit takes its number from it just before it ends,
-- so numbers are dense and become visible in their order.
CREATE TABLE commit_counter (
  id int PRIMARY KEY CHECK (id = 1),
  seq bigint NOT NULL
);
INSERT INTO commit_counter (id, seq) VALUES (1, 0);
CREATE TABLE change_log (
  seq bigint PRIMARY KEY,
  commit_time_us bigint NOT NULL,
  changes bytea NOT NULL
);
-- Takes transaction-scoped advisory locks in the order given (callers sort the keys so that two commits
-- never wait for each other in a circle); shared[i] asks for a shared lock instead of an exclusive one.
CREATE FUNCTION uvo_lock_keys(keys bigint[], shared boolean[]) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  FOR i IN 1 .. coalesce(array_length(keys, 1), 0) LOOP
    IF shared[i] THEN
      PERFORM pg_advisory_xact_lock_shared(keys[i]);
    ELSE
      PERFORM pg_advisory_xact_lock(keys[i]);
    END IF;
  END LOOP;
END
$$;
)sql"},
  };
  return kMigrations;
}

Result<int> schema_version(Connection& conn) {
  auto exists = conn.query("SELECT to_regclass('schema_version') IS NOT NULL");
  if (!exists.ok()) return exists.status();
  if (!exists->boolean(0, 0)) return 0;
  auto rows = conn.query("SELECT coalesce(max(version), 0)::bigint FROM schema_version");
  if (!rows.ok()) return rows.status();
  return static_cast<int>(rows->integer(0, 0));
}

Result<MigrationReport> migrate(Connection& conn, const std::vector<Migration>& migrations) {
  auto encoding = conn.query("SELECT current_setting('server_encoding')");
  if (!encoding.ok()) return encoding.status();
  if (encoding->bytes(0, 0) != "UTF8") {
    return backend::error(Code::kFailedPrecondition, "The PostgreSQL database must use the UTF8 encoding (it uses " +
                                                         encoding->bytes(0, 0) + "); create it with ENCODING 'UTF8'.");
  }
  if (auto s = conn.run("BEGIN"); !s.ok()) return s;
  if (auto s = conn.run("SELECT pg_advisory_xact_lock($1)", {integer(kMigrationLock)}); !s.ok()) {
    return roll_back_with(conn, s);
  }
  if (auto s = conn.run("CREATE TABLE IF NOT EXISTS schema_version (version int PRIMARY KEY, name text NOT NULL, "
                        "applied_at timestamptz NOT NULL DEFAULT now())");
      !s.ok()) {
    return roll_back_with(conn, s);
  }
  auto current = schema_version(conn);
  if (!current.ok()) return roll_back_with(conn, current.status());
  MigrationReport report;
  report.from_version = report.to_version = current.value();
  const int newest = migrations.empty() ? 0 : migrations.back().version;
  if (report.from_version > newest) {
    return roll_back_with(
        conn, backend::error(Code::kFailedPrecondition, "The database schema is at version " +
                                                            std::to_string(report.from_version) +
                                                            ", newer than this uvo-backend knows (" +
                                                            std::to_string(newest) + "); run a newer uvo-backend."));
  }
  for (const auto& m : migrations) {
    if (m.version <= report.to_version) continue;
    if (auto s = conn.run_script(m.sql); !s.ok()) {
      s.message = "migration " + std::to_string(m.version) + " (" + m.name + "): " + s.message;
      return roll_back_with(conn, s);
    }
    if (auto s =
            conn.run("INSERT INTO schema_version (version, name) VALUES ($1, $2)", {integer(m.version), text(m.name)});
        !s.ok()) {
      return roll_back_with(conn, s);
    }
    report.to_version = m.version;
  }
  if (auto s = conn.run("COMMIT"); !s.ok()) return roll_back_with(conn, s);
  return report;
}

}  // namespace uvo::postgres
