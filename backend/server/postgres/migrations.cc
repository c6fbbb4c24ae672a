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
      {2, "accounts, identities, refresh tokens, reset codes, throttles, shared secrets",
       R"sql(
CREATE TABLE auth_accounts (
  uid text COLLATE "C" PRIMARY KEY,
  email text COLLATE "C" UNIQUE,
  email_verified boolean NOT NULL DEFAULT false,
  password_hash text,
  display_name text,
  photo_url text,
  disabled boolean NOT NULL DEFAULT false,
  created_at bigint NOT NULL,
  last_sign_in_at bigint NOT NULL DEFAULT 0,
  valid_after bigint NOT NULL DEFAULT 0
);
CREATE INDEX auth_accounts_created ON auth_accounts (created_at, uid);
CREATE TABLE auth_identities (
  provider text COLLATE "C" NOT NULL,
  subject text COLLATE "C" NOT NULL,
  uid text COLLATE "C" NOT NULL REFERENCES auth_accounts (uid) ON DELETE CASCADE,
  PRIMARY KEY (provider, subject)
);
CREATE INDEX auth_identities_uid ON auth_identities (uid);
CREATE TABLE auth_refresh_tokens (
  digest text COLLATE "C" PRIMARY KEY,
  uid text COLLATE "C" NOT NULL REFERENCES auth_accounts (uid) ON DELETE CASCADE,
  provider text NOT NULL,
  auth_time bigint NOT NULL,
  expires_at bigint NOT NULL
);
CREATE INDEX auth_refresh_tokens_uid ON auth_refresh_tokens (uid);
CREATE TABLE auth_reset_codes (
  digest text COLLATE "C" PRIMARY KEY,
  uid text COLLATE "C" NOT NULL REFERENCES auth_accounts (uid) ON DELETE CASCADE,
  expires_at bigint NOT NULL
);
CREATE INDEX auth_reset_codes_uid ON auth_reset_codes (uid);
-- Failed attempts per throttle and key, counted by every node. Attempts still running are counted too;
-- a node that dies during an attempt leaves its reservation, which lapses at running_until.
CREATE TABLE auth_throttles (
  kind text COLLATE "C" NOT NULL,
  key text COLLATE "C" NOT NULL,
  failures int NOT NULL DEFAULT 0,
  running int NOT NULL DEFAULT 0,
  running_until bigint NOT NULL DEFAULT 0,
  window_start bigint NOT NULL DEFAULT 0,
  locked_until bigint NOT NULL DEFAULT 0,
  PRIMARY KEY (kind, key)
);
-- Reserves one attempt of `key`: false while the key is locked or its failures plus running attempts
-- reach the limit. The row lock makes each call one step, whichever node makes it.
CREATE FUNCTION auth_throttle_begin(p_kind text, p_key text, p_now bigint, p_max int, p_window bigint,
                                    p_hold bigint) RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
  r auth_throttles%ROWTYPE;
BEGIN
  INSERT INTO auth_throttles (kind, key) VALUES (p_kind, p_key) ON CONFLICT DO NOTHING;
  SELECT * INTO r FROM auth_throttles WHERE kind = p_kind AND key = p_key FOR UPDATE;
  IF r.running > 0 AND r.running_until <= p_now THEN r.running := 0; END IF;
  IF r.locked_until > p_now THEN RETURN false; END IF;
  IF r.failures <> 0 AND p_now - r.window_start >= p_window THEN r.failures := 0; END IF;
  IF r.failures + r.running >= p_max THEN RETURN false; END IF;
  UPDATE auth_throttles SET failures = r.failures, running = r.running + 1, running_until = p_now + p_hold
   WHERE kind = p_kind AND key = p_key;
  RETURN true;
END
$$;
-- Ends an attempt begun with auth_throttle_begin (p_release) and/or counts one failure (p_failed); after
-- p_max failures within p_window seconds the key is locked for p_lockout seconds.
CREATE FUNCTION auth_throttle_end(p_kind text, p_key text, p_now bigint, p_max int, p_window bigint,
                                  p_lockout bigint, p_release boolean, p_failed boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  r auth_throttles%ROWTYPE;
BEGIN
  INSERT INTO auth_throttles (kind, key) VALUES (p_kind, p_key) ON CONFLICT DO NOTHING;
  SELECT * INTO r FROM auth_throttles WHERE kind = p_kind AND key = p_key FOR UPDATE;
  IF p_release AND r.running > 0 THEN r.running := r.running - 1; END IF;
  IF p_failed THEN
    IF r.failures = 0 OR p_now - r.window_start >= p_window THEN
      r.failures := 0;
      r.window_start := p_now;
    END IF;
    r.failures := r.failures + 1;
    IF r.failures >= p_max THEN
      r.locked_until := p_now + p_lockout;
      r.failures := 0;
    END IF;
  END IF;
  UPDATE auth_throttles SET failures = r.failures, running = r.running, window_start = r.window_start,
         locked_until = r.locked_until
   WHERE kind = p_kind AND key = p_key;
END
$$;
-- Secrets every node shares (signing keys, ...), sealed with a key derived from the nodes' common secret.
CREATE TABLE shared_secrets (
  name text COLLATE "C" PRIMARY KEY,
  id text NOT NULL,
  nonce bytea NOT NULL,
  sealed bytea NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now()
);
)sql"},
      {3, "the role of each account's first profile",
       R"sql(
CREATE TABLE rules_first_roles (
  uid text COLLATE "C" PRIMARY KEY,
  role text NOT NULL
);
)sql"},
      {4, "stored files: metadata and bytes",
       R"sql(
CREATE TABLE storage_objects (
  path text COLLATE "C" PRIMARY KEY,
  size bigint NOT NULL,
  content_type text NOT NULL,
  token text NOT NULL,
  created_ms bigint NOT NULL,
  updated_ms bigint NOT NULL,
  md5 text NOT NULL,
  blob text NOT NULL,
  content bytea NOT NULL
);
-- Most uploads (pictures, PDFs, recordings) are compressed already: kept out of line, not compressed again.
ALTER TABLE storage_objects ALTER COLUMN content SET STORAGE EXTERNAL;
)sql"},
      {5, "calendar feeds, choices, what feeds showed, reminders",
       R"sql(
CREATE TABLE calendar_feeds (
  uid text COLLATE "C" PRIMARY KEY,
  nonce text NOT NULL,
  token_digest text COLLATE "C" NOT NULL UNIQUE
);
CREATE TABLE calendar_settings (
  uid text COLLATE "C" PRIMARY KEY,
  reminder text,
  time_zone text NOT NULL DEFAULT ''
);
CREATE TABLE calendar_seen (
  owner_uid text COLLATE "C" NOT NULL,
  slot_path text COLLATE "C" NOT NULL,
  other_uid text NOT NULL,
  fingerprint text NOT NULL,
  sequence bigint NOT NULL,
  PRIMARY KEY (owner_uid, slot_path)
);
CREATE TABLE calendar_reminders (
  slot_path text COLLATE "C" NOT NULL,
  recipient_uid text COLLATE "C" NOT NULL,
  start_s bigint NOT NULL,
  state text NOT NULL,
  claimer text NOT NULL,
  claimed_at_us bigint NOT NULL,
  PRIMARY KEY (slot_path, recipient_uid, start_s)
);
)sql"},
      {6, "lyrics already found",
       R"sql(
CREATE TABLE functions_lyrics (
  key text COLLATE "C" PRIMARY KEY,
  lyrics text NOT NULL,
  stored_at bigint NOT NULL
);
)sql"},
      {7, "a commit's locks and reads in one step",
       R"sql(
-- A commit's locks (as uvo_lock_keys), then its documents. The read is a statement of its own inside the
-- function, so it takes its snapshot once the locks are held and sees every commit that held them before.
CREATE FUNCTION uvo_lock_and_read(keys bigint[], shared boolean[], paths text[])
RETURNS TABLE (path text, data bytea, ctime bigint, utime bigint)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
  PERFORM uvo_lock_keys(keys, shared);
  RETURN QUERY SELECT d.path::text, d.data, d.ctime, d.utime FROM docs d WHERE d.path = ANY(paths);
END
$$;
-- A collection's lock taken exclusively, then its documents counted (in the same way, after the lock).
CREATE FUNCTION uvo_lock_and_count(key bigint, collection text) RETURNS bigint
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_advisory_xact_lock(key);
  RETURN (SELECT count(*) FROM docs d WHERE d.coll = collection);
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
