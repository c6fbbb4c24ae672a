/*
 * Test harness that runs the uvo-backend executable as a child process and talks to it over HTTP.
 * BackendProcess forks the server on a free local port and reads the listening address from its
 * standard output. It sends the server's standard error to a log file in the data folder and stops
 * the server on destruction. Client wraps the HTTP API with posts, function calls, sign-up,
 * commits, reads and queries, plus helpers that create student and teacher accounts with their
 * profile documents.
 */
#include "test_backend.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "store_testing.h"
#include "uvo/backend/http_client.h"

#ifndef UVO_BACKEND_BINARY
#error "UVO_BACKEND_BINARY must name the uvo-backend executable"
#endif

namespace uvo::functions::testing {

namespace json = boost::json;
using backend::http_post_json;

BackendProcess::BackendProcess(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env) {
  // This constructor creates a fresh temporary data folder and owns it, so the destructor removes
  // it. The other constructor reuses a given folder and leaves it in place, which lets a second
  // server start on the same data.
  char tmpl[] = "/tmp/uvo-functions-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  data_dir_ = tmpl;
  owns_data_dir_ = true;
  start(std::move(args), env);
}

BackendProcess::BackendProcess(std::string data_dir, std::vector<std::string> args,
                               std::vector<std::pair<std::string, std::string>> env)
    : data_dir_(std::move(data_dir)) {
  start(std::move(args), env);
}

void BackendProcess::start(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env) {
  // Port 0 lets the system choose a free port; the caller's args come last, after the test
  // database arguments.
  std::vector<std::string> argv_s = {UVO_BACKEND_BINARY, "--address", "127.0.0.1:0", "--data-dir", data_dir_};
  for (auto& a : uvo::backend::testing::test_server_database_args(data_dir_)) argv_s.push_back(std::move(a));
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // In the child, standard output goes into the pipe the parent reads, and standard error into a
    // log named after the child's own pid; that pid equals pid_ in the parent, so log_text opens
    // the same file.
    dup2(fds[1], STDOUT_FILENO);
    if (FILE* log = std::fopen((data_dir_ + "/server-" + std::to_string(getpid()) + ".log").c_str(), "w"))
      dup2(fileno(log), STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit runs only when execv fails, and it skips the exit handlers and destructors copied from
    // the parent.
    _exit(127);
  }
  // Closing the write end here means read returns 0 once the child exits, which ends the loop
  // early.
  close(fds[1]);
  stdout_fd_ = fds[0];
  std::string seen;
  const std::string marker = "uvo-backend listening on ";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls in 200 ms steps for up to 60 seconds, collecting output until a whole line starting with
  // the marker has arrived; the address is the rest of that line.
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{stdout_fd_, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[512];
    ssize_t n = read(stdout_fd_, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
    auto at = seen.find(marker);
    auto end = at == std::string::npos ? std::string::npos : seen.find('\n', at);
    if (end != std::string::npos) {
      url_ = seen.substr(at + marker.size(), end - at - marker.size());
      return;
    }
  }
  throw std::runtime_error("uvo-backend did not start; its output: " + seen);
}

std::string BackendProcess::log_text() const {
  std::ifstream in(data_dir_ + "/server-" + std::to_string(pid_) + ".log");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

BackendProcess::~BackendProcess() {
  if (pid_ > 0) {
    // SIGTERM asks the server to stop, and waitpid reaps it so no zombie remains.
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (stdout_fd_ >= 0) close(stdout_fd_);
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (owns_data_dir_) std::filesystem::remove_all(data_dir_, ec);
}

Answer Client::post_raw(const std::string& path, const std::string& body, const Account* who) const {
  std::vector<std::string> headers;
  if (who) headers.push_back("Authorization: Bearer " + who->token);
  // Every request waits up to 60 seconds. Only a transport failure throws; any HTTP status,
  // including errors, is returned to the caller.
  auto r = http_post_json(base_ + path, body, headers, 60000);
  if (!r.ok()) throw std::runtime_error("request to " + path + " failed: " + r.status().message);
  Answer a;
  a.status = r->status;
  boost::system::error_code ec;
  a.json = json::parse(r->body, ec);
  // A body that is not JSON leaves json null rather than throwing.
  if (ec) a.json = nullptr;
  return a;
}

Answer Client::post(const std::string& path, const json::value& body, const Account* who) const {
  return post_raw(path, json::serialize(body), who);
}

Answer Client::call(const std::string& name, const json::value& data, const Account* who) const {
  // Functions are called under a fixed region path, with the arguments wrapped in a data member.
  return post("/v1/functions/europe-west1/" + name, json::object{{"data", data}}, who);
}

Account Client::sign_up(const std::string& name) const {
  static std::atomic<int> counter{0};
  Account a;
  a.name = name;
  // The pid and a process-wide atomic counter make each address unique across parallel test
  // processes and repeated calls.
  a.email = "user" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "@example.test";
  auto r = post("/v1/auth/signUp",
                json::object{{"email", a.email}, {"password", "Correct-Horse-42!"}, {"displayName", name}});
  if (r.status != 200) throw std::runtime_error("sign-up failed: " + json::serialize(r.json));
  // at throws if the answer lacks the token or the uid.
  a.token = std::string(r.json.at("idToken").as_string());
  a.uid = std::string(r.json.at("user").at("uid").as_string());
  return a;
}

void Client::commit(const Account& who, json::array writes) const {
  auto r = post("/v1/db/commit", json::object{{"writes", std::move(writes)}}, &who);
  if (r.status != 200) throw std::runtime_error("commit failed: " + json::serialize(r.json));
}

std::optional<json::object> Client::get(const Account& who, const std::string& path) const {
  auto r = post("/v1/db/get", json::object{{"path", path}}, &who);
  if (r.status != 200) throw std::runtime_error("get " + path + " failed: " + json::serialize(r.json));
  const auto& doc = r.json.at("document");
  // A missing document comes back as null and becomes nullopt; otherwise only its fields are
  // returned.
  if (doc.is_null()) return std::nullopt;
  return doc.at("fields").as_object();
}

std::vector<json::object> Client::where(const Account& who, const std::string& collection, const std::string& field,
                                        const json::value& value) const {
  json::object query{{"collection", collection},
                     {"where", json::array{json::object{{"field", field}, {"op", "=="}, {"value", value}}}}};
  auto r = post("/v1/db/query", json::object{{"query", query}}, &who);
  if (r.status != 200) throw std::runtime_error("query failed: " + json::serialize(r.json));
  std::vector<json::object> out;
  for (const auto& d : r.json.at("documents").as_array()) out.push_back(d.at("fields").as_object());
  return out;
}

Account Client::student(const std::string& name) const {
  Account a = sign_up(name);
  // createdAt is filled by a server timestamp transform rather than a client value.
  commit(a, json::array{set_write("users/" + a.uid,
                                  json::object{{"email", a.email}, {"displayName", name}, {"role", "student"}},
                                  {"createdAt"})});
  return a;
}

Account Client::teacher(const std::string& name, const std::string& teacher_id) const {
  Account a = sign_up(name);
  // The profile first: only a teacher (by the stored role) writes a teacher entry.
  commit(a, json::array{set_write("users/" + a.uid,
                                  json::object{{"email", a.email}, {"displayName", name}, {"role", "teacher"}},
                                  {"createdAt"})});
  commit(a, json::array{set_write("teachers/" + a.uid,
                                  json::object{{"name", name}, {"email", a.email}, {"teacherId", teacher_id}},
                                  {"createdAt"})});
  return a;
}

json::value timestamp_ago(int64_t seconds_ago) {
  int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // For example, 3600 gives a timestamp one hour before now, with no fractional part.
  return json::object{{"$timestamp", json::object{{"seconds", now - seconds_ago}, {"nanos", 0}}}};
}

json::object set_write(const std::string& path, json::object data, std::vector<std::string> server_time_fields) {
  json::object w{{"op", "set"}, {"path", path}, {"data", std::move(data)}};
  // The transforms member is added only when there are fields to stamp.
  if (!server_time_fields.empty()) {
    json::array transforms;
    for (const auto& f : server_time_fields)
      transforms.push_back(json::object{{"field", f}, {"kind", "serverTimestamp"}});
    w["transforms"] = std::move(transforms);
  }
  return w;
}

}  // namespace uvo::functions::testing
