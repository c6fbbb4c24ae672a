#pragma once
// One libpq connection to PostgreSQL. Statements are parameterised only: SQL text is fixed by the caller
// and every value travels as a parameter, never spliced into the text. Errors come back as Status with the
// database's error class mapped to a code (see error_codes.h). Not thread-safe: one user at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/backend/status.h"

struct pg_conn;
struct pg_result;

namespace uvo::postgres {

using backend::Code;
using backend::Result;
using backend::Status;

// One statement parameter: text, raw bytes (for bytea) or SQL null.
struct Param {
  std::string value;
  bool bytes = false;
  bool null = false;
};
// A text parameter (must not contain a NUL byte).
Param text(std::string value);
// A raw-bytes parameter for a bytea column.
Param bytes(std::string value);
// An integer parameter.
Param integer(int64_t value);
// An SQL null.
Param null_param();
// The text form of a bytea[] parameter holding `values` (pass it with text()).
std::string bytea_array(const std::vector<std::string>& values);
// The text form of a text[] parameter holding `values` (pass it with text()).
std::string text_array(const std::vector<std::string>& values);

// The rows a statement returned (binary format: bytes as stored, integers decoded).
class Rows {
 public:
  explicit Rows(pg_result* result);
  Rows(Rows&& other) noexcept;
  Rows& operator=(Rows&& other) noexcept;
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  ~Rows();
  // The number of rows.
  int size() const;
  // True when the value at (row, column) is SQL null.
  bool is_null(int row, int column) const;
  // The bytes of a text or bytea value ("" for null).
  std::string bytes(int row, int column) const;
  // An int2/int4/int8 value (0 for null).
  int64_t integer(int row, int column) const;
  // A boolean value (false for null).
  bool boolean(int row, int column) const;
  // The number of rows an INSERT/UPDATE/DELETE touched.
  int64_t affected() const;

 private:
  pg_result* result_;
};

// An asynchronous notification received on a connection that LISTENs.
struct Notification {
  std::string channel;
  std::string payload;
};

class Connection {
 public:
  // Connects to `url` (postgresql://user:password@host:port/database?...); unavailable when it cannot.
  static Result<std::unique_ptr<Connection>> open(const std::string& url);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one parameterised statement and returns its rows.
  Result<Rows> query(const std::string& sql, const std::vector<Param>& params = {});
  // Runs one parameterised statement whose rows are not needed.
  Status run(const std::string& sql, const std::vector<Param>& params = {});
  // Runs fixed SQL text that may hold several statements and no parameters (schema migrations).
  Status run_script(const std::string& sql);
  // True while the connection to the server is up.
  bool healthy() const;
  // True while a transaction is open (or failed and not yet rolled back).
  bool in_transaction() const;
  // True while a transaction is open and a statement of it failed (only ROLLBACK can follow).
  bool in_failed_transaction() const;
  // Waits up to `timeout_ms` for notifications (after LISTEN) and returns those received.
  Result<std::vector<Notification>> wait_for_notifications(int timeout_ms);
  // The process id of the server backend serving this connection (for tests and logs).
  int backend_pid() const;

 private:
  explicit Connection(pg_conn* conn) : conn_(conn) {}
  Result<Rows> finish(pg_result* result, const std::string& sql);
  pg_conn* conn_;
};

// True when `database` names a PostgreSQL server (postgresql:// or postgres://).
bool is_postgres_url(std::string_view database);
// `url` with its password replaced by "***", for messages and logs.
std::string redact_url(const std::string& url);

}  // namespace uvo::postgres
