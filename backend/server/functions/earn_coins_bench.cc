// Throughput of "earnCoins" on a running uvo-backend: `callers` accounts signed up first, then one
// thread per account calling the function `calls` times (events mixed within their daily caps), each
// caller on its own kept-alive connection as a browser's fetch would be.
// Prints `bench backend.earncoins.ops_per_s <n> ops/s`.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "uvo/backend/http_client.h"

namespace json = boost::json;
using uvo::backend::http_post_json;

namespace {

// The index and a std::rand value make each caller's email differ. Any failure returns "", which
// main treats as fatal.
std::string sign_up(const std::string& origin, int i) {
  json::object body{{"email", "bench-" + std::to_string(i) + "-" + std::to_string(std::rand()) + "@example.test"},
                    {"password", "Correct-Horse-42!"},
                    {"displayName", "Bench " + std::to_string(i)}};
  auto r = http_post_json(origin + "/v1/auth/signUp", json::serialize(body), {}, 60000);
  if (!r.ok() || r->status != 200) return {};
  return std::string(json::parse(r->body).at("idToken").as_string());
}

// One caller's connection: POSTs JSON over a kept-alive connection (opened again when the server closes it).
class Connection {
 public:
  // The header list with the content type and bearer token is built once and reused for every post
  // on this handle.
  explicit Connection(const std::string& token)
      : curl_(curl_easy_init()),
        headers_(curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/json"),
                                   ("Authorization: Bearer " + token).c_str())) {
    // NOSIGNAL keeps libcurl from using signals for timeouts, which matters when many threads run
    // transfers.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 60000L);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Connection::collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer_);
  }
  ~Connection() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The HTTP status of the answer (0 when the request failed).
  long post(const std::string& url, const std::string& body) {
    // Cleared so that answer() holds only this response.
    answer_.clear();
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    // CURLOPT_POSTFIELDS does not copy the data, but `body` outlives curl_easy_perform because the
    // transfer completes inside this call.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // A transport failure returns 0, which main counts as a failed call.
    if (curl_easy_perform(curl_) != CURLE_OK) return 0;
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }
  const std::string& answer() const { return answer_; }

 private:
  // Returning the full size tells libcurl that every byte was taken; a smaller return would abort
  // the transfer.
  static size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
  }
  CURL* curl_;
  curl_slist* headers_;
  std::string answer_;
};

// The n-th event of a caller: lyric searches, songs and notes, each well inside its daily cap.
const char* event_for(int n) {
  // With n mod 4, 0 and 2 give lyric searches, 1 gives addSong and 3 gives addNote. At the 80-call
  // maximum, that is 40 lyric searches (cap 50), 20 addSong and 20 addNote (cap 25 each).
  if (n % 4 == 1) return "addSong";
  if (n % 4 == 3) return "addNote";
  return "lyricSearch";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PORT [CALLERS=100] [CALLS_PER_CALLER=40]\n", argv[0]);
    return 2;
  }
  const std::string origin = std::string("http://127.0.0.1:") + argv[1];
  // atoi gives 0 for text that is not a number.
  const int callers = argc > 2 ? std::atoi(argv[2]) : 100;
  // Capped at 80 so each caller's calls stay within every daily cap used by event_for.
  const int calls = std::min(argc > 3 ? std::atoi(argv[3]) : 40, 80);

  std::vector<std::string> tokens(static_cast<size_t>(callers));
  {
    std::vector<std::thread> signing;
    std::atomic<int> next{0};
    // Eight threads claim indexes from a shared atomic counter, so each account is signed up
    // exactly once.
    for (int t = 0; t < 8; ++t) {
      signing.emplace_back([&] {
        for (int i = next++; i < callers; i = next++) tokens[static_cast<size_t>(i)] = sign_up(origin, i);
      });
    }
    for (auto& t : signing) t.join();
  }
  // Any failed sign-up stops the run before timing starts.
  for (const auto& t : tokens) {
    if (t.empty()) {
      std::fprintf(stderr, "sign-up failed\n");
      return 1;
    }
  }

  // curl_global_init runs before any thread creates a handle, since libcurl's global
  // initialisation is not meant for concurrent use.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::string url = origin + "/v1/functions/europe-west1/earnCoins";
  std::atomic<int> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int c = 0; c < callers; ++c) {
    threads.emplace_back([&, c] {
      while (!go) std::this_thread::yield();
      Connection connection(tokens[static_cast<size_t>(c)]);
      for (int n = 0; n < calls; ++n) {
        // The subject changes with every call.
        json::object body{{"data", json::object{{"event", event_for(n)}, {"subject", "Item " + std::to_string(n)}}}};
        // A call fails on any status other than 200 or a body without "success":true. Only the
        // first five are printed.
        if (connection.post(url, json::serialize(body)) != 200 ||
            connection.answer().find("\"success\":true") == std::string::npos) {
          if (failures++ < 5) std::fprintf(stderr, "earnCoins failed: %s\n", connection.answer().c_str());
        }
      }
    });
  }
  auto start = std::chrono::steady_clock::now();
  go = true;
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Any failure voids the measurement and exits with 1.
  if (failures > 0) {
    std::fprintf(stderr, "%d calls failed\n", failures.load());
    return 1;
  }
  // Throughput is callers × calls ÷ seconds. For example, 100 × 40 = 4000 calls in 2 s prints
  // 2000.0 ops/s.
  std::printf("bench backend.earncoins.ops_per_s %.1f ops/s\n", callers * calls / seconds);
  return 0;
}
