/*
 * Builds the shared test fixtures. A function-local static World runs a real backend wired by
 * environment variables to two in-process fake HTTP servers: one serves lyrics from a fixed
 * catalogue and the other answers as the chat model. A static SeedWorld runs a second backend with
 * --insecure-allow-all. Each fixture starts on first use and lives for the rest of the test
 * program, so tests share one server and must sign up their own accounts. The remaining helpers
 * pull error fields and integers out of JSON answers.
 */
#include "test_world.h"

namespace uvo::functions::testing {

namespace json = boost::json;

namespace {

// Returns the percent-decoded value of `key` from the query string of a request target, or "" when
// there is no '?' or no such key; the first matching pair wins. "+" becomes a space and "%XX" is
// read as two hex digits, so "track_name=Let%20It+Be" yields "Let It Be"; a '%' with fewer than
// two characters after it is kept as is.
std::string query_value(const std::string& target, const std::string& key) {
  auto q = target.find('?');
  if (q == std::string::npos) return {};
  std::string rest = target.substr(q + 1);
  size_t at = 0;
  while (at <= rest.size()) {
    size_t amp = rest.find('&', at);
    std::string pair = rest.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
    // The '=' in the prefix keeps key "track" from matching a "track_name=..." pair.
    if (pair.rfind(key + "=", 0) == 0) {
      std::string raw = pair.substr(key.size() + 1), out;
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
          out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          out += raw[i] == '+' ? ' ' : raw[i];
        }
      }
      return out;
    }
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  return {};
}

}  // namespace

FakeAnswer fake_lyrics_provider(const FakeRequest& r) {
  const std::string track = query_value(r.target, "track_name");
  const std::string artist = query_value(r.target, "artist_name");
  // The failing and slow titles are tested before the path, so they behave the same on /api/get
  // and /api/search.
  if (track == "Broken Song") return {500, R"({"message":"internal"})"};
  if (track == "Slow Song") return {200, R"({"plainLyrics":"too late"})", true};
  if (r.target.rfind("/api/get?", 0) == 0) {
    if (track == "Yesterday" && artist == "The Beatles") {
      return {
          200,
          R"({"id":1,"trackName":"Yesterday","artistName":"The Beatles","plainLyrics":"Yesterday, all my troubles seemed so far away"})"};
    }
    return {404, R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})"};
  }
  if (r.target.rfind("/api/search?", 0) == 0) {
    if (track == "Blackbird") {
      return {
          200,
          R"([{"id":7,"trackName":"Blackbird","instrumental":true,"plainLyrics":null},)"
          R"({"id":8,"trackName":"Blackbird","artistName":"The Beatles","plainLyrics":"Blackbird singing in the dead of night"}])"};
    }
    return {200, "[]"};
  }
  return {404, "{}"};
}

// Members are built in declaration order, so both fake servers are listening before the backend
// starts with their URLs. The model lambda reads model_works on every request, so a test can flip
// it to get a 500.
World::World()
    : lyrics(fake_lyrics_provider),
      model([this](const FakeRequest&) -> FakeAnswer {
        if (!model_works) return {500, R"({"error":{"message":"model overloaded"}})"};
        return {
            200,
            R"({"id":"c1","choices":[{"index":0,"message":{"role":"assistant","content":"## Phrased by the model\n\n- **Well done!**"}}]})"};
      }),
      backend({}, {{"UVO_LYRICS_PROVIDER", lyrics.base_url()},
                   {"UVO_LYRICS_TIMEOUT_MS", "3000"},
                   {"UVO_INSIGHTS_MODEL_URL", model.base_url() + "/v1/chat/completions"},
                   {"UVO_INSIGHTS_MODEL", kModelName},
                   {"UVO_INSIGHTS_API_KEY", kModelKey},
                   // Every test account signs up from this one address.
                   {"UVO_SIGNUP_LIMIT", "100000"}}),
      client(backend.base_url()) {}

// Constructed once, on the first call, and never restarted between tests.
World& world() {
  static World w;
  return w;
}

SeedWorld::SeedWorld()
    : backend({"--insecure-allow-all"}, {{"UVO_SIGNUP_LIMIT", "100000"}}), client(backend.base_url()) {}

SeedWorld& seed_world() {
  static SeedWorld w;
  return w;
}

// Yields "" when the body is not an object with "error"; boost::json's at and as_string throw if
// that error has no string "status".
std::string error_status(const Answer& a) {
  if (!a.json.is_object() || !a.json.as_object().contains("error")) return {};
  return std::string(a.json.at("error").at("status").as_string());
}

std::string error_message(const Answer& a) {
  if (!a.json.is_object() || !a.json.as_object().contains("error")) return {};
  return std::string(a.json.at("error").at("message").as_string());
}

// An int64 is returned as is and a double is truncated toward zero (2.9 gives 2); any other kind,
// including a value stored as uint64, gives 0.
int64_t int_of(const json::object& o, const char* key) {
  const auto* v = o.if_contains(key);
  if (!v) return 0;
  if (v->is_int64()) return v->get_int64();
  if (v->is_double()) return static_cast<int64_t>(v->get_double());
  return 0;
}

}  // namespace uvo::functions::testing
