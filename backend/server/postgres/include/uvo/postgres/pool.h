#pragma once
// A small pool of connections to one PostgreSQL database, shared by threads. A lease hands one
// connection to one thread; a connection found broken when it comes back is closed and later replaced.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "uvo/postgres/connection.h"

namespace uvo::postgres {

class ConnectionPool;

// One borrowed connection; returned to its pool when the lease goes away.
class Lease {
 public:
  Lease(ConnectionPool* pool, std::unique_ptr<Connection> conn) : pool_(pool), conn_(std::move(conn)) {}
  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&&) noexcept = default;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease();
  // The borrowed connection.
  Connection& operator*() { return *conn_; }
  Connection* operator->() { return conn_.get(); }

 private:
  ConnectionPool* pool_;
  std::unique_ptr<Connection> conn_;
};

class ConnectionPool {
 public:
  // A pool of at most `max_size` connections to `url`; connections open when first needed.
  ConnectionPool(std::string url, size_t max_size, std::chrono::milliseconds wait = std::chrono::seconds(10));
  // Borrows a connection, opening one when none is idle and fewer than max_size are out; waits for one
  // to come back otherwise. Unavailable when no connection can be had within the wait.
  Result<Lease> acquire();
  // The database address the pool connects to.
  const std::string& url() const { return url_; }
  // Connections currently open (idle and borrowed).
  size_t open_count();

 private:
  friend class Lease;
  void give_back(std::unique_ptr<Connection> conn);

  std::string url_;
  size_t max_size_;
  std::chrono::milliseconds wait_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t open_ = 0;
};

}  // namespace uvo::postgres
