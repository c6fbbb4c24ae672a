#pragma once
// The real uvo-backend for tests: started as a child process on a free loopback port with a fresh
// data folder, plus a client that signs accounts up and reads and writes documents as them.
#include <sys/types.h>

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace uvo::functions::testing {

class BackendProcess {
 public:
  // Starts <build>/bin/uvo-backend with `args` and extra environment variables; waits for its
  // "listening" line. Throws std::runtime_error when it does not start.
  BackendProcess(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env);
  // The same on `data_dir`, which the test owns (a restart or a second process may share it).
  BackendProcess(std::string data_dir, std::vector<std::string> args,
                 std::vector<std::pair<std::string, std::string>> env);
  ~BackendProcess();
  BackendProcess(const BackendProcess&) = delete;
  BackendProcess& operator=(const BackendProcess&) = delete;
  // "http://127.0.0.1:<port>".
  const std::string& base_url() const { return url_; }
  // Everything the server wrote to its standard error so far.
  std::string log_text() const;

 private:
  void start(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env);

  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  std::string data_dir_;
  bool owns_data_dir_ = false;
  std::string url_;
};

struct Account {
  std::string uid;
  std::string token;
  std::string email;
  std::string name;
};

// An HTTP answer with its JSON body (null when the body is not JSON).
struct Answer {
  long status = 0;
  boost::json::value json;
};

class Client {
 public:
  explicit Client(std::string base_url) : base_(std::move(base_url)) {}
  // POSTs JSON to a path, with the account's ID token when given.
  Answer post(const std::string& path, const boost::json::value& body, const Account* who = nullptr) const;
  // POSTs a raw body to a path.
  Answer post_raw(const std::string& path, const std::string& body, const Account* who = nullptr) const;
  // Calls a server function with {"data": data}.
  Answer call(const std::string& name, const boost::json::value& data, const Account* who) const;
  // Signs a new account up (unique e-mail address); throws on failure.
  Account sign_up(const std::string& name) const;
  // Commits writes as the account; throws on failure.
  void commit(const Account& who, boost::json::array writes) const;
  // A document's fields as the account reads them (nullopt when missing); throws when refused.
  std::optional<boost::json::object> get(const Account& who, const std::string& path) const;
  // The documents' fields of a collection where `field` == `value`, as the account reads them.
  std::vector<boost::json::object> where(const Account& who, const std::string& collection, const std::string& field,
                                         const boost::json::value& value) const;
  // A new account with a student profile.
  Account student(const std::string& name) const;
  // A new account with a teacher profile and the teacher entry with `teacher_id`.
  Account teacher(const std::string& name, const std::string& teacher_id) const;

 private:
  std::string base_;
};

// {"$timestamp":{...}} of a time `seconds_ago` before now.
boost::json::value timestamp_ago(int64_t seconds_ago);
// A set write of a whole document (optionally with server-time fields).
boost::json::object set_write(const std::string& path, boost::json::object data,
                              std::vector<std::string> server_time_fields = {});

}  // namespace uvo::functions::testing
