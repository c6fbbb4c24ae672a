#pragma once
// The real uvo-backend for the calendar tests: child processes on free loopback ports over a data folder the
// test chooses (so a restart or a second process can share it), and a small client for its HTTP API.
#include <sys/types.h>

#include <boost/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "test_backend.h"

namespace uvo::calendar::testing {

// A fresh folder under /tmp, removed by the destructor.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
};

class ServerProcess : public functions::testing::BackendProcess {
 public:
  // Starts uvo-backend on `data_dir` with extra environment variables (sign-ups unthrottled); waits until it
  // listens.
  ServerProcess(const std::string& data_dir, std::vector<std::pair<std::string, std::string>> env);
  const std::string& url() const { return base_url(); }
};

struct HttpAnswer {
  long status = 0;
  std::string body;
  std::string content_type;
};

// One HTTP request; `bearer` is sent as the ID token when not empty.
HttpAnswer http(const std::string& method, const std::string& url, const std::string& body = "",
                const std::string& bearer = "");

struct User {
  std::string uid, token, email, name;
};

class Api {
 public:
  explicit Api(std::string url) : url_(std::move(url)) {}
  const std::string& url() const { return url_; }
  // A new account with a profile of `role`; a teacher also gets a directory entry with a fresh Teacher ID.
  User user(const std::string& name, const std::string& role) const;
  // Links the student to the teacher through "linkToTeacher".
  void link(const User& student, const User& teacher) const;
  // Commits writes as the user; throws on failure.
  void commit(const User& who, boost::json::array writes) const;
  // Calls a server function; returns the answer's status and JSON.
  std::pair<long, boost::json::value> call(const std::string& name, const boost::json::value& data,
                                           const User* who) const;
  // Turns the user's feed on and returns its address.
  std::string enable_feed(const User& who) const;

 private:
  std::string url_;
};

// {"$timestamp": ...} of `seconds`.
boost::json::value ts(int64_t seconds);
// A set write of a slot of `teacher` with the given fields added to the defaults of a free slot.
boost::json::object slot_write(const User& teacher, const std::string& id, int64_t day_midnight_s,
                               const std::string& start, const std::string& end, boost::json::object fields);
// The current time in seconds.
int64_t now_s();
// Local (UTC) midnight of the day `days` from today.
int64_t utc_midnight_in(int days);
// Writes the controllable clock file.
void set_clock(const std::string& file, int64_t seconds);
// The mails in <data_dir>/outbox sent to `to`.
std::vector<std::string> mails_to(const std::string& data_dir, const std::string& to);

}  // namespace uvo::calendar::testing
