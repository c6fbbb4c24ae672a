#include "uvo/postgres/pool.h"

namespace uvo::postgres {

Lease::~Lease() {
  if (pool_ && conn_) pool_->give_back(std::move(conn_));
}

ConnectionPool::ConnectionPool(std::string url, size_t max_size, std::chrono::milliseconds wait)
    : url_(std::move(url)), max_size_(max_size == 0 ? 1 : max_size), wait_(wait) {}

Result<Lease> ConnectionPool::acquire() {
  {
    std::unique_lock lock(mu_);
    const bool got = cv_.wait_for(lock, wait_, [&] { return !idle_.empty() || open_ < max_size_; });
    if (!got) return backend::error(Code::kUnavailable, "Every PostgreSQL connection of the pool is busy.");
    if (!idle_.empty()) {
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      return Lease(this, std::move(conn));
    }
    ++open_;  // a slot for the connection being opened, outside the lock
  }
  auto conn = Connection::open(url_);
  if (!conn.ok()) {
    std::lock_guard lock(mu_);
    --open_;
    cv_.notify_one();
    return conn.status();
  }
  return Lease(this, std::move(conn.value()));
}

void ConnectionPool::give_back(std::unique_ptr<Connection> conn) {
  // A connection left inside a transaction (a caller's early return) is rolled back before reuse.
  if (conn->healthy() && conn->in_transaction()) (void)conn->run("ROLLBACK");
  std::lock_guard lock(mu_);
  if (conn->healthy()) {
    idle_.push_back(std::move(conn));
  } else {
    --open_;
  }
  cv_.notify_one();
}

size_t ConnectionPool::open_count() {
  std::lock_guard lock(mu_);
  return open_;
}

}  // namespace uvo::postgres
