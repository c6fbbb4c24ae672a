// The role ledger in the PostgreSQL database several nodes share.
#include "uvo/postgres/state_pool.h"
#include "uvo/rules/role_ledger.h"

namespace uvo::rules {

using backend::Result;
using postgres::text;

namespace {

class PgRoleLedger final : public RoleLedger {
 public:
  explicit PgRoleLedger(std::unique_ptr<postgres::ConnectionPool> pool) : pool_(std::move(pool)) {}

  std::string role_of(const std::string& uid) const override {
    auto lease = pool_->acquire();
    // A pool failure reads the same as no recorded role.
    if (!lease.ok()) return {};
    auto rows = (*lease)->query("SELECT role FROM rules_first_roles WHERE uid = $1", {text(uid)});
    // Any row count other than one, or a failed query, gives "".
    return rows.ok() && rows->size() == 1 ? rows->bytes(0, 0) : std::string();
  }

  bool empty() const override {
    auto lease = pool_->acquire();
    if (!lease.ok()) return false;  // unknown: do not refill from the profiles
    auto rows = (*lease)->query("SELECT 1 FROM rules_first_roles LIMIT 1");
    // A failed query also answers false, so a store error never triggers a refill.
    return rows.ok() && rows->size() == 0;
  }

 protected:
  // ON CONFLICT keeps the first role. The statement still succeeds when the uid is already stored,
  // which lets record() remember that uid.
  bool insert_if_absent(const std::string& uid, const std::string& role) override {
    auto lease = pool_->acquire();
    if (!lease.ok()) return false;
    return (*lease)
        ->run("INSERT INTO rules_first_roles (uid, role) VALUES ($1, $2) ON CONFLICT (uid) DO NOTHING",
              {text(uid), text(role)})
        .ok();
  }

 private:
  std::unique_ptr<postgres::ConnectionPool> pool_;
};

}  // namespace

Result<std::unique_ptr<RoleLedger>> RoleLedger::open_postgres(const std::string& url) {
  auto pool = postgres::open_state_pool(url);
  if (!pool.ok()) return pool.status();
  return std::unique_ptr<RoleLedger>(std::make_unique<PgRoleLedger>(std::move(pool.value())));
}

}  // namespace uvo::rules
