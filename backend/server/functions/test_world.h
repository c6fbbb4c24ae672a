#pragma once
// What the server tests share: one real uvo-backend with the access rules, a fake lyrics provider and
// a fake model endpoint, started once per test program; and a second server without a lyrics provider
// whose clients may write anything (used only to seed large coin balances).
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "fake_http_server.h"
#include "test_backend.h"

namespace uvo::functions::testing {

inline constexpr const char* kModelKey = "sk-test-key-4242";
inline constexpr const char* kModelName = "tiny-insights";

struct World {
  World();
  FakeHttpServer lyrics;
  FakeHttpServer model;
  std::atomic<bool> model_works{false};
  BackendProcess backend;
  Client client;
};

// The fake provider's catalogue: "Yesterday" by "The Beatles" exactly, "Blackbird" by search,
// "Broken Song" fails, "Slow Song" never answers, everything else is not found.
FakeAnswer fake_lyrics_provider(const FakeRequest& request);

// The shared world (started on first use).
World& world();

struct SeedWorld {
  SeedWorld();
  BackendProcess backend;
  Client client;
};

// The server whose clients may write anything (started on first use).
SeedWorld& seed_world();

// The "status" of an error answer ("" for a success).
std::string error_status(const Answer& a);
// The "message" of an error answer.
std::string error_message(const Answer& a);
// An integer member of a JSON object (0 when absent).
int64_t int_of(const boost::json::object& o, const char* key);

}  // namespace uvo::functions::testing
