// Throughput of "earnCoins" on a running uvo-backend: `callers` accounts signed up first, then one
// thread per account calling the function `calls` times (events mixed within their daily caps).
// Prints `bench backend.earncoins.ops_per_s <n> ops/s`.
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

std::string sign_up(const std::string& origin, int i) {
  json::object body{{"email", "bench-" + std::to_string(i) + "-" + std::to_string(std::rand()) + "@example.test"},
                    {"password", "Correct-Horse-42!"},
                    {"displayName", "Bench " + std::to_string(i)}};
  auto r = http_post_json(origin + "/v1/auth/signUp", json::serialize(body), {}, 60000);
  if (!r.ok() || r->status != 200) return {};
  return std::string(json::parse(r->body).at("idToken").as_string());
}

// The n-th event of a caller: lyric searches, songs and notes, each well inside its daily cap.
const char* event_for(int n) {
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
  const int callers = argc > 2 ? std::atoi(argv[2]) : 100;
  const int calls = std::min(argc > 3 ? std::atoi(argv[3]) : 40, 80);

  std::vector<std::string> tokens(static_cast<size_t>(callers));
  {
    std::vector<std::thread> signing;
    std::atomic<int> next{0};
    for (int t = 0; t < 8; ++t) {
      signing.emplace_back([&] {
        for (int i = next++; i < callers; i = next++) tokens[static_cast<size_t>(i)] = sign_up(origin, i);
      });
    }
    for (auto& t : signing) t.join();
  }
  for (const auto& t : tokens) {
    if (t.empty()) {
      std::fprintf(stderr, "sign-up failed\n");
      return 1;
    }
  }

  const std::string url = origin + "/v1/functions/europe-west1/earnCoins";
  std::atomic<int> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int c = 0; c < callers; ++c) {
    threads.emplace_back([&, c] {
      while (!go) std::this_thread::yield();
      const std::vector<std::string> headers{"Authorization: Bearer " + tokens[static_cast<size_t>(c)]};
      for (int n = 0; n < calls; ++n) {
        json::object body{{"data", json::object{{"event", event_for(n)}, {"subject", "Item " + std::to_string(n)}}}};
        auto r = http_post_json(url, json::serialize(body), headers, 60000);
        if (!r.ok() || r->status != 200) ++failures;
      }
    });
  }
  auto start = std::chrono::steady_clock::now();
  go = true;
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failures > 0) {
    std::fprintf(stderr, "%d calls failed\n", failures.load());
    return 1;
  }
  std::printf("bench backend.earncoins.ops_per_s %.1f ops/s\n", callers * calls / seconds);
  return 0;
}
