/*
 * Implements AccountStore on PostgreSQL tables for accounts, provider identities, refresh tokens
 * and reset codes. Every method goes through query, which leases a pool connection for that one
 * statement and prefixes failures with "account store: ". No transaction spans two calls. Writes
 * return the Status, and create and update turn kAlreadyExists into the email-in-use error. Reads
 * turn any failure into nullopt or an empty list, so a database failure looks like a missing row
 * to callers.
 */
#include "uvo/auth/pg_account_store.h"

#include "uvo/postgres/state_pool.h"

namespace uvo::auth {

using backend::Result;
using backend::Status;
using postgres::integer;
using postgres::Param;
using postgres::Rows;
using postgres::text;

namespace {

// This column order fixes the indexes read_account uses (uid is 0, valid_after is 9); keep the two
// in step.
constexpr const char* kAccountFields =
    "uid, email, email_verified, password_hash, display_name, photo_url, disabled, created_at, last_sign_in_at, "
    "valid_after";

// Text, or SQL null for an empty string (as the SQLite store keeps absent values).
Param nullable(const std::string& value) { return value.empty() ? postgres::null_param() : text(value); }

// Sent as the text true or false, which PostgreSQL parses for a boolean parameter.
Param boolean(bool value) { return text(value ? "true" : "false"); }

// The row must come from a select of kAccountFields, in that column order.
Account read_account(const Rows& r, int row) {
  Account a;
  a.uid = r.bytes(row, 0);
  a.email = r.bytes(row, 1);
  a.email_verified = r.boolean(row, 2);
  a.password_hash = r.bytes(row, 3);
  a.display_name = r.bytes(row, 4);
  a.photo_url = r.bytes(row, 5);
  a.disabled = r.boolean(row, 6);
  a.created_at = r.integer(row, 7);
  a.last_sign_in_at = r.integer(row, 8);
  a.valid_after = r.integer(row, 9);
  return a;
}

Status email_in_use() {
  return backend::error(backend::Code::kInvalidArgument, "The email address is already in use by another account.",
                        "auth/email-already-in-use");
}

Status with_context(Status s) {
  s.message = "account store: " + s.message;
  return s;
}

class PgAccountStore final : public AccountStore {
 public:
  explicit PgAccountStore(std::unique_ptr<postgres::ConnectionPool> pool) : pool_(std::move(pool)) {}

  // created_at is written only here; update leaves it unchanged.
  Status create(const Account& a) override {
    Status s =
        run("INSERT INTO auth_accounts (uid, email, email_verified, password_hash, display_name, photo_url, disabled, "
            "created_at, last_sign_in_at, valid_after) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
            {text(a.uid), nullable(a.email), boolean(a.email_verified), nullable(a.password_hash),
             nullable(a.display_name), nullable(a.photo_url), boolean(a.disabled), integer(a.created_at),
             integer(a.last_sign_in_at), integer(a.valid_after)});
    // A uniqueness conflict on insert is reported to callers as the email being in use.
    return s.code == backend::Code::kAlreadyExists ? email_in_use() : s;
  }

  Status update(const Account& a) override {
    Status s = run(
        "UPDATE auth_accounts SET email = $1, email_verified = $2, password_hash = $3, display_name = $4, "
        "photo_url = $5, disabled = $6, last_sign_in_at = $7, valid_after = $8 WHERE uid = $9",
        {nullable(a.email), boolean(a.email_verified), nullable(a.password_hash), nullable(a.display_name),
         nullable(a.photo_url), boolean(a.disabled), integer(a.last_sign_in_at), integer(a.valid_after), text(a.uid)});
    return s.code == backend::Code::kAlreadyExists ? email_in_use() : s;
  }

  Status remove(const std::string& uid) override {
    return run("DELETE FROM auth_accounts WHERE uid = $1", {text(uid)});
  }

  // Gives nullopt both when no row matches and when the query fails.
  std::optional<Account> by_uid(const std::string& uid) override {
    return one_account(std::string("SELECT ") + kAccountFields + " FROM auth_accounts WHERE uid = $1", {text(uid)});
  }

  std::optional<Account> by_email(const std::string& email) override {
    return one_account(std::string("SELECT ") + kAccountFields + " FROM auth_accounts WHERE email = $1", {text(email)});
  }

  // When no identity row matches, the subquery yields NULL, and uid = NULL matches no account, so
  // the result is nullopt.
  std::optional<Account> by_identity(const std::string& provider, const std::string& subject) override {
    return one_account(std::string("SELECT ") + kAccountFields +
                           " FROM auth_accounts WHERE uid = (SELECT uid FROM auth_identities WHERE provider = $1 AND "
                           "subject = $2)",
                       {text(provider), text(subject)});
  }

  // Ordering by created_at, then uid, gives a stable order among accounts with equal created_at. A
  // failed query returns an empty list.
  std::vector<Account> list() override {
    std::vector<Account> out;
    auto rows = query(std::string("SELECT ") + kAccountFields + " FROM auth_accounts ORDER BY created_at, uid", {});
    if (!rows.ok()) return out;
    for (int i = 0; i < rows->size(); ++i) out.push_back(read_account(*rows, i));
    return out;
  }

  // Upsert: linking an already linked provider subject moves it to the new uid instead of failing.
  Status link_identity(const std::string& provider, const std::string& subject, const std::string& uid) override {
    return run(
        "INSERT INTO auth_identities (provider, subject, uid) VALUES ($1, $2, $3) "
        "ON CONFLICT (provider, subject) DO UPDATE SET uid = excluded.uid",
        {text(provider), text(subject), text(uid)});
  }

  // Each provider appears once, in sorted order.
  std::vector<std::string> identities_of(const std::string& uid) override {
    std::vector<std::string> out;
    auto rows = query("SELECT DISTINCT provider FROM auth_identities WHERE uid = $1 ORDER BY provider", {text(uid)});
    if (!rows.ok()) return out;
    for (int i = 0; i < rows->size(); ++i) out.push_back(rows->bytes(i, 0));
    return out;
  }

  Status put_refresh(const std::string& digest, const RefreshRecord& r) override {
    return run(
        "INSERT INTO auth_refresh_tokens (digest, uid, provider, auth_time, expires_at) VALUES ($1, $2, $3, $4, $5)",
        {text(digest), text(r.uid), text(r.provider), integer(r.auth_time), integer(r.expires_at)});
  }

  std::optional<RefreshRecord> get_refresh(const std::string& digest) override {
    auto rows =
        query("SELECT uid, provider, auth_time, expires_at FROM auth_refresh_tokens WHERE digest = $1", {text(digest)});
    if (!rows.ok() || rows->size() == 0) return std::nullopt;
    return RefreshRecord{rows->bytes(0, 0), rows->bytes(0, 1), rows->integer(0, 2), rows->integer(0, 3)};
  }

  // Failures are discarded; the caller gets no status.
  void drop_refresh(const std::string& digest) override {
    (void)run("DELETE FROM auth_refresh_tokens WHERE digest = $1", {text(digest)});
  }

  void drop_refresh_for(const std::string& uid) override {
    (void)run("DELETE FROM auth_refresh_tokens WHERE uid = $1", {text(uid)});
  }

  Status put_reset(const std::string& digest, const ResetRecord& r) override {
    return run("INSERT INTO auth_reset_codes (digest, uid, expires_at) VALUES ($1, $2, $3)",
               {text(digest), text(r.uid), integer(r.expires_at)});
  }

  std::optional<ResetRecord> take_reset(const std::string& digest) override {
    // One statement: of two nodes taking the same code at once, only one gets its row.
    return one_reset("DELETE FROM auth_reset_codes WHERE digest = $1 RETURNING uid, expires_at", digest);
  }

  // Same lookup as take_reset but without deleting, so the code stays usable.
  std::optional<ResetRecord> peek_reset(const std::string& digest) override {
    return one_reset("SELECT uid, expires_at FROM auth_reset_codes WHERE digest = $1", digest);
  }

 private:
  Result<Rows> query(const std::string& sql, const std::vector<Param>& params) {
    auto lease = pool_->acquire();
    if (!lease.ok()) return with_context(lease.status());
    auto rows = (*lease)->query(sql, params);
    if (!rows.ok()) return with_context(rows.status());
    return rows;
  }

  // Discards the rows and keeps only the status.
  Status run(const std::string& sql, const std::vector<Param>& params) { return query(sql, params).status(); }

  std::optional<Account> one_account(const std::string& sql, const std::vector<Param>& params) {
    auto rows = query(sql, params);
    if (!rows.ok() || rows->size() == 0) return std::nullopt;
    return read_account(*rows, 0);
  }

  std::optional<ResetRecord> one_reset(const std::string& sql, const std::string& digest) {
    auto rows = query(sql, {text(digest)});
    if (!rows.ok() || rows->size() == 0) return std::nullopt;
    return ResetRecord{rows->bytes(0, 0), rows->integer(0, 1)};
  }

  std::unique_ptr<postgres::ConnectionPool> pool_;
};

}  // namespace

// A failure to open the pool gets the same account store prefix as query errors.
Result<std::unique_ptr<AccountStore>> open_pg_account_store(const std::string& url) {
  auto pool = postgres::open_state_pool(url);
  if (!pool.ok()) return with_context(pool.status());
  return std::unique_ptr<AccountStore>(std::make_unique<PgAccountStore>(std::move(pool.value())));
}

}  // namespace uvo::auth
