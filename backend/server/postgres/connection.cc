#include "uvo/postgres/connection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>

#include "uvo/postgres/error_codes.h"

namespace uvo::postgres {
namespace {

// Formats the error of a failed statement or connection, with the code its SQLSTATE maps to.
Status error_from(PGconn* conn, const PGresult* result, const std::string& what) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  Code code = code_for_sqlstate(state ? state : "");
  if (PQstatus(conn) == CONNECTION_BAD) code = Code::kUnavailable;
  return backend::error(code, "PostgreSQL " + what + ": " + message);
}

void append_hex(std::string_view bytes, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
}

}  // namespace

Param text(std::string value) { return Param{std::move(value), false, false}; }
Param bytes(std::string value) { return Param{std::move(value), true, false}; }
Param integer(int64_t value) { return Param{std::to_string(value), false, false}; }
Param null_param() { return Param{"", false, true}; }

std::string bytea_array(const std::vector<std::string>& values) {
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += "\"\\\\x";  // "\\x..." inside an array literal is the bytea hex form \x...
    append_hex(values[i], out);
    out += '"';
  }
  out += '}';
  return out;
}

std::string text_array(const std::vector<std::string>& values) {
  std::string out = "{";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : values[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  out += '}';
  return out;
}

// ---- rows ----

Rows::Rows(PGresult* result) : result_(result) {}
Rows::Rows(Rows&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
Rows& Rows::operator=(Rows&& other) noexcept {
  if (this != &other) {
    PQclear(result_);
    result_ = other.result_;
    other.result_ = nullptr;
  }
  return *this;
}
Rows::~Rows() { PQclear(result_); }

int Rows::size() const { return result_ ? PQntuples(result_) : 0; }
bool Rows::is_null(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

std::string Rows::bytes(int row, int column) const {
  if (is_null(row, column)) return {};
  return std::string(PQgetvalue(result_, row, column), static_cast<size_t>(PQgetlength(result_, row, column)));
}

int64_t Rows::integer(int row, int column) const {
  if (is_null(row, column)) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column));
  const int n = PQgetlength(result_, row, column);
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  if (n == 2) return static_cast<int16_t>(v);
  if (n == 4) return static_cast<int32_t>(v);
  return static_cast<int64_t>(v);
}

bool Rows::boolean(int row, int column) const {
  return !is_null(row, column) && PQgetlength(result_, row, column) == 1 && PQgetvalue(result_, row, column)[0] != 0;
}

int64_t Rows::affected() const {
  const char* n = result_ ? PQcmdTuples(result_) : "";
  return *n ? std::stoll(n) : 0;
}

// ---- connection ----

Result<std::unique_ptr<Connection>> Connection::open(const std::string& url) {
  PGconn* conn = PQconnectdb(url.c_str());
  if (!conn) return backend::error(Code::kUnavailable, "PostgreSQL: out of memory");
  if (PQstatus(conn) != CONNECTION_OK) {
    Status s = backend::error(Code::kUnavailable, std::string("Cannot connect to PostgreSQL at ") + redact_url(url) +
                                                      ": " + PQerrorMessage(conn));
    while (!s.message.empty() && s.message.back() == '\n') s.message.pop_back();
    PQfinish(conn);
    return s;
  }
  std::unique_ptr<Connection> c(new Connection(conn));
  // Notices (e.g. "relation already exists, skipping") are not errors: keep them off stderr.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  if (auto s = c->run("SET synchronous_commit = on"); !s.ok()) return s;
  return c;
}

Connection::~Connection() { PQfinish(conn_); }

Result<Rows> Connection::finish(PGresult* result, const std::string& sql) {
  const ExecStatusType st = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) return Rows(result);
  Status s = error_from(conn_, result, "error");
  (void)sql;
  PQclear(result);
  return s;
}

Result<Rows> Connection::query(const std::string& sql, const std::vector<Param>& params) {
  std::vector<const char*> values(params.size());
  std::vector<int> lengths(params.size());
  std::vector<int> formats(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const Param& p = params[i];
    if (!p.bytes && !p.null && p.value.find('\0') != std::string::npos) {
      return backend::error(Code::kInvalidArgument, "A text value must not contain a NUL character.");
    }
    values[i] = p.null ? nullptr : p.value.c_str();
    lengths[i] = static_cast<int>(p.value.size());
    formats[i] = p.bytes ? 1 : 0;
  }
  PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                             lengths.data(), formats.data(), 1);
  return finish(r, sql);
}

Status Connection::run(const std::string& sql, const std::vector<Param>& params) { return query(sql, params).status(); }

Status Connection::run_script(const std::string& sql) { return finish(PQexec(conn_, sql.c_str()), sql).status(); }

bool Connection::healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

bool Connection::in_transaction() const {
  const PGTransactionStatusType t = PQtransactionStatus(conn_);
  return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

bool Connection::in_failed_transaction() const { return PQtransactionStatus(conn_) == PQTRANS_INERROR; }

int Connection::backend_pid() const { return PQbackendPID(conn_); }

Result<std::vector<Notification>> Connection::wait_for_notifications(int timeout_ms) {
  std::vector<Notification> out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    if (!PQconsumeInput(conn_)) return error_from(conn_, nullptr, "connection lost");
    while (PGnotify* n = PQnotifies(conn_)) {
      out.push_back(Notification{n->relname, n->extra});
      PQfreemem(n);
    }
    if (!out.empty()) return out;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return out;
    pollfd pfd{PQsocket(conn_), POLLIN, 0};
    if (pfd.fd < 0) return backend::error(Code::kUnavailable, "PostgreSQL: the connection is closed");
    ::poll(&pfd, 1, static_cast<int>(left));
  }
}

bool is_postgres_url(std::string_view database) {
  return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string redact_url(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t at = url.find('@', scheme + 3);
  if (at == std::string::npos) return url;
  const size_t colon = url.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

}  // namespace uvo::postgres
