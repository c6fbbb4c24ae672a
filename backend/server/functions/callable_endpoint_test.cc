// The callable protocol of the real server: addressing, request body, sign-in and argument types.
#include <gtest/gtest.h>

#include "test_world.h"

namespace uvo::functions::testing {
namespace {

namespace json = boost::json;

// Every callable the second test probes; each one must answer anonymous calls, forged tokens and
// non-object data in the same way.
const char* kFunctions[] = {"linkToTeacher", "earnCoins", "unlockReward", "fetchLyrics", "generateStudentInsights"};

TEST(CallableEndpoint, AddressingAndBodyErrors) {
  World& w = world();
  Account a = w.client.student("Proto Col");
  struct Case {
    const char* path;
    const char* body;
    long http;
    const char* status;
  };
  // An unknown function, a different region or an extra path segment gives 404 NOT_FOUND. A body
  // that is not JSON, lacks the "data" wrapper or is an array gives 400 INVALID_ARGUMENT.
  const Case cases[] = {
      {"/v1/functions/europe-west1/noSuchFunction", R"({"data":{}})", 404, "NOT_FOUND"},
      {"/v1/functions/us-central1/earnCoins", R"({"data":{"event":"addSong","subject":"x"}})", 404, "NOT_FOUND"},
      {"/v1/functions/europe-west1/earnCoins/extra", R"({"data":{}})", 404, "NOT_FOUND"},
      {"/v1/functions/europe-west1/earnCoins", "not json", 400, "INVALID_ARGUMENT"},
      {"/v1/functions/europe-west1/earnCoins", R"({"event":"addSong"})", 400, "INVALID_ARGUMENT"},
      {"/v1/functions/europe-west1/earnCoins", R"([1,2])", 400, "INVALID_ARGUMENT"},
  };
  for (const auto& c : cases) {
    Answer r = w.client.post_raw(c.path, c.body, &a);
    EXPECT_EQ(r.status, c.http) << c.path << " " << c.body;
    EXPECT_EQ(error_status(r), c.status) << c.path << " " << c.body;
    // Each refusal carries a message as well as a status.
    EXPECT_FALSE(error_message(r).empty());
  }
  // Every case posts as this fresh student, so if any balance document exists afterwards, a
  // refused call still committed a write.
  EXPECT_FALSE(w.client.get(a, "uvoCoinBalances/" + a.uid).has_value()) << "no refused call wrote coins";
}

TEST(CallableEndpoint, EveryFunctionNeedsSignInAndAnObject) {
  World& w = world();
  Account a = w.client.student("Type Checker");
  Account forged = a;
  // The token is unchanged except for its last four characters, and the expected 401 shows that
  // such a token is refused.
  forged.token = a.token.substr(0, a.token.size() - 4) + "AAAA";
  for (const char* fn : kFunctions) {
    Answer anonymous = w.client.call(fn, json::object{}, nullptr);
    EXPECT_EQ(anonymous.status, 401) << fn;
    EXPECT_EQ(error_status(anonymous), "UNAUTHENTICATED") << fn;
    Answer bad_token = w.client.call(fn, json::object{}, &forged);
    EXPECT_EQ(bad_token.status, 401) << fn;
    // Each JSON kind that is not an object (string, number, null, array) must be refused as `data`
    // for every function.
    for (const json::value& data :
         {json::value("text"), json::value(42), json::value(nullptr), json::value(json::array{})}) {
      Answer r = w.client.call(fn, data, &a);
      EXPECT_EQ(r.status, 400) << fn << " " << json::serialize(data);
      EXPECT_EQ(error_status(r), "INVALID_ARGUMENT") << fn << " " << json::serialize(data);
    }
  }
}

}  // namespace
}  // namespace uvo::functions::testing
