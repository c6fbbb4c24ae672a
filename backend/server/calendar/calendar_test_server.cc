/*
 * Gives the calendar tests a real uvo-backend to talk to over HTTP: a scratch data folder, a
 * server child process with sign-ups unthrottled, a blocking libcurl request, and an Api client
 * bound to the server's URL. Api::user signs an account up and then commits its profile with the
 * account's own token, plus a directory entry for a teacher; link, call and enable_feed reuse that
 * token. The free helpers build slot writes, compute UTC day starts, swap the clock file by rename
 * and scan the outbox for mails.
 */
#include "calendar_test_server.h"

#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#ifndef UVO_BACKEND_BINARY
#error "UVO_BACKEND_BINARY must name the uvo-backend executable"
#endif

namespace uvo::calendar::testing {

namespace json = boost::json;

// mkdtemp rewrites the trailing XXXXXX of the buffer in place, so the template must be a writable
// local array; on failure the constructor throws and no destructor runs.
TempDir::TempDir() {
  char t[] = "/tmp/uvo-calendar-test-XXXXXX";
  if (!mkdtemp(t)) throw std::runtime_error("mkdtemp failed");
  path = t;
}

// The error_code overload does not throw, so a failed removal is ignored instead of escaping a
// destructor.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// The lambda runs before the base class is built and returns the caller's list with
// UVO_SIGNUP_LIMIT placed first.
ServerProcess::ServerProcess(const std::string& data_dir, std::vector<std::pair<std::string, std::string>> env)
    : BackendProcess(data_dir, {}, [&env] {
        env.insert(env.begin(), {"UVO_SIGNUP_LIMIT", "100000"});
        return env;
      }()) {}

namespace {

// libcurl write callback: appends each chunk to the std::string given as CURLOPT_WRITEDATA and
// reports all size * n bytes taken, since a smaller count makes libcurl abort the transfer.
size_t collect(char* p, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, size * n);
  return size * n;
}

// Keeps generated emails and Teacher IDs apart between calls; atomic so parallel callers still
// draw distinct values.
std::atomic<int> g_counter{0};

}  // namespace

// Only a transport failure throws, and only after the handle and header list are freed; any HTTP
// status, 4xx and 5xx included, comes back with its body for the caller to check.
HttpAnswer http(const std::string& method, const std::string& url, const std::string& body, const std::string& bearer) {
  CURL* curl = curl_easy_init();
  HttpAnswer a;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  if (!bearer.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + bearer).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  // The body goes only with POST; the explicit size keeps libcurl from measuring it with strlen.
  if (method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &a.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &a.status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type) a.content_type = type;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) throw std::runtime_error("request to " + url + " failed: " + curl_easy_strerror(rc));
  return a;
}

User Api::user(const std::string& name, const std::string& role) const {
  User u;
  u.name = name;
  u.email = "cal" + std::to_string(getpid()) + "-" + std::to_string(g_counter++) + "@example.test";
  auto r =
      http("POST", url_ + "/v1/auth/signUp",
           json::serialize(json::object{{"email", u.email}, {"password", "Correct-Horse-42!"}, {"displayName", name}}));
  if (r.status != 200) throw std::runtime_error("sign-up failed: " + r.body);
  auto j = json::parse(r.body);
  u.token = std::string(j.at("idToken").as_string());
  u.uid = std::string(j.at("user").at("uid").as_string());
  commit(u,
         json::array{json::object{{"op", "set"},
                                  {"path", "users/" + u.uid},
                                  {"data", json::object{{"email", u.email}, {"displayName", name}, {"role", role}}}}});
  // v modulo 36^4 is written as four base-36 digits, least significant first: v = 37 yields '1',
  // '1', '0', '0', so "UVO-TCHR-C1100". The counter is drawn a second time here.
  if (role == "teacher") {
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int v = (getpid() * 977 + g_counter++) % (36 * 36 * 36 * 36);
    std::string id = "UVO-TCHR-C";
    for (int i = 0; i < 4; ++i, v /= 36) id += digits[v % 36];
    commit(u, json::array{json::object{{"op", "set"},
                                       {"path", "teachers/" + u.uid},
                                       {"data", json::object{{"name", name}, {"email", u.email}, {"teacherId", id}}}}});
  }
  return u;
}

// The Teacher ID is read with the student's token and then sent to linkToTeacher as the student; a
// missing field makes at() throw.
void Api::link(const User& student, const User& teacher) const {
  auto teacher_entry = http("POST", url_ + "/v1/db/get",
                            json::serialize(json::object{{"path", "teachers/" + teacher.uid}}), student.token);
  auto id = json::parse(teacher_entry.body).at("document").at("fields").at("teacherId").as_string();
  auto [status, answer] = call("linkToTeacher", json::object{{"teacherId", id}}, &student);
  if (status != 200) throw std::runtime_error("linking failed: " + json::serialize(answer));
}

void Api::commit(const User& who, json::array writes) const {
  auto r =
      http("POST", url_ + "/v1/db/commit", json::serialize(json::object{{"writes", std::move(writes)}}), who.token);
  if (r.status != 200) throw std::runtime_error("commit failed: " + r.body);
}

// Without a user no Authorization header is sent. A body that is not JSON comes back as null
// instead of throwing, so error answers still yield their status.
std::pair<long, json::value> Api::call(const std::string& name, const json::value& data, const User* who) const {
  auto r = http("POST", url_ + "/v1/functions/europe-west1/" + name, json::serialize(json::object{{"data", data}}),
                who ? who->token : "");
  boost::system::error_code ec;
  auto j = json::parse(r.body, ec);
  return {r.status, ec ? json::value(nullptr) : j};
}

std::string Api::enable_feed(const User& who) const {
  auto [status, answer] = call("updateCalendarSettings", json::object{{"feedEnabled", true}}, &who);
  if (status != 200) throw std::runtime_error("turning the feed on failed: " + json::serialize(answer));
  return std::string(answer.at("result").at("feedUrl").as_string());
}

json::value ts(int64_t seconds) {
  return json::object{{"$timestamp", json::object{{"seconds", seconds}, {"nanos", 0}}}};
}

// Caller fields overwrite the free-slot defaults key by key. The server-timestamp transform on
// updatedAt is added only when the caller gave no updatedAt, which lets a test back-date a slot.
json::object slot_write(const User& teacher, const std::string& id, int64_t day, const std::string& start,
                        const std::string& end, json::object fields) {
  json::object data{{"teacherUid", teacher.uid},
                    {"date", ts(day)},
                    {"startTime", start},
                    {"endTime", end},
                    {"isBooked", false},
                    {"bookingStatus", "available"},
                    {"bookedByStudentUid", nullptr}};
  for (auto& [k, v] : fields) data[k] = v;
  json::object w{
      {"op", "set"}, {"path", "teacherAvailability/" + teacher.uid + "/slots/" + id}, {"data", std::move(data)}};
  json::array transforms{json::object{{"field", "updatedAt"}, {"kind", "serverTimestamp"}}};
  if (!w.at("data").as_object().contains("updatedAt")) w["transforms"] = std::move(transforms);
  return w;
}

int64_t now_s() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Integer division floors to the start of the current UTC day: at now 100000 with days 3 this
// gives (1 + 3) * 86400 = 345600.
int64_t utc_midnight_in(int days) { return (now_s() / 86400 + days) * 86400; }

// The inner block closes the temporary file before rename replaces the target, so a reader sees
// either the old value or the whole new one.
void set_clock(const std::string& file, int64_t seconds) {
  std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp);
    out << seconds << "\n";
  }
  std::filesystem::rename(tmp, file);
}

// A missing outbox yields an empty list instead of an exception; a mail matches only on the exact
// "To: <address>" text, and the order is that of the directory iteration.
std::vector<std::string> mails_to(const std::string& data_dir, const std::string& to) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(data_dir + "/outbox", ec)) {
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("To: <" + to + ">") != std::string::npos) out.push_back(text);
  }
  return out;
}

}  // namespace uvo::calendar::testing
