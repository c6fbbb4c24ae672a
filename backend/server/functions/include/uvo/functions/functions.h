#pragma once
// The server functions called by clients as POST /v1/functions/europe-west1/<name>: "linkToTeacher",
// "earnCoins", "unlockReward", "fetchLyrics" and "generateStudentInsights". Each takes the caller and
// the request's `data` and answers a JSON value or an error status; a refused or failed call writes
// nothing.
#include <boost/json/fwd.hpp>
#include <functional>
#include <memory>
#include <string>

#include "uvo/backend/caller.h"
#include "uvo/backend/database.h"
#include "uvo/backend/router.h"
#include "uvo/backend/services.h"
#include "uvo/backend/status.h"
#include "uvo/backend/value.h"

namespace uvo::functions {

using backend::Caller;
using backend::Result;

// The region every function is served from.
inline constexpr const char* kRegion = "europe-west1";

// Deployment settings of the functions (flags with environment variables, declared in options.cc).
struct Settings {
  std::string lyrics_provider;       // LRCLIB-style base URL; "" = lyrics lookup not configured
  long lyrics_timeout_ms = 10000;    // per provider request
  std::string lyrics_cache_file;     // lyrics already found: SQLite file, postgresql:// or "" (in memory)
  std::string insights_model_url;    // OpenAI-compatible chat completions URL; "" = built-in text only
  std::string insights_model;        // model name sent to that endpoint
  std::string insights_api_key;      // bearer key for the model endpoint; never logged
  long insights_timeout_ms = 30000;  // per model request
};

// The settings UVO_LYRICS_PROVIDER, UVO_LYRICS_TIMEOUT_MS, UVO_INSIGHTS_MODEL_URL, UVO_INSIGHTS_MODEL,
// UVO_INSIGHTS_API_KEY and UVO_INSIGHTS_TIMEOUT_MS of `config`; the lyrics cache goes to
// <data folder>/lyrics-cache.sqlite.
Settings settings_from(const backend::Config& config);

class LyricsCache;

// The five functions over one database. Thread-safe.
class ServerFunctions {
 public:
  // `now_us` gives the current time in microseconds since the epoch (the system clock by default).
  ServerFunctions(backend::Database& db, Settings settings, std::function<int64_t()> now_us = nullptr);
  ~ServerFunctions();

  // Runs the function `name` for `caller` with the request's `data`: not-found for an unknown name,
  // unauthenticated for a signed-out caller, invalid-argument when `data` is not an object. Each
  // function below is given the signed-in caller and the request object.
  Result<boost::json::value> call(const std::string& name, const Caller& caller, const boost::json::value& data);

  // Runs follow-up work of a call on a worker thread.
  using Defer = std::function<void(std::function<void()>)>;
  // Receives a call's outcome.
  using Done = std::function<void(Result<boost::json::value>)>;
  // Like call, answering through `done` (exactly once, maybe later on another thread): "earnCoins"
  // holds no thread while its commit becomes durable; the other functions answer before returning.
  void call_async(const std::string& name, const Caller& caller, const boost::json::value& data, Defer defer,
                  Done done);

  // {teacherId} -> {teacherName}: links the calling student to the teacher with that Teacher ID.
  Result<boost::json::value> link_to_teacher(const Caller& caller, const boost::json::object& request);
  // {event, subject} -> {success, coinsAwarded, newBalance}: credits the caller's coin balance.
  Result<boost::json::value> earn_coins(const Caller& caller, const boost::json::object& request);
  // The same, answering through `done` once the award is durable; later attempts run through `defer`.
  void earn_coins_async(const Caller& caller, const boost::json::object& request, Defer defer, Done done);
  // {rewardId, prompt} -> {success, data}: spends the caller's coins on a reward.
  Result<boost::json::value> unlock_reward(const Caller& caller, const boost::json::object& request);
  // {songTitle, artistName} -> {songTitle, artistName, lyrics?}: looks the lyrics up at the provider.
  Result<boost::json::value> fetch_lyrics(const Caller& caller, const boost::json::object& request);
  // {studentId, timeRange, perspective, customPrompt} -> {insight}: summarises a student's activity.
  Result<boost::json::value> generate_student_insights(const Caller& caller, const boost::json::object& request);

  // Removes the coin-award bookkeeping of a deleted account (its daily counts and the songs it was paid for).
  backend::Status forget_account(const std::string& uid);

 private:
  backend::Database& db_;
  Settings settings_;
  std::function<int64_t()> now_us_;
  std::unique_ptr<LyricsCache> lyrics_cache_;
};

// Registers POST /v1/functions/ on the router: {"data": …} in, {"result": …} or {"error": …} out.
void add_function_routes(ServerFunctions& functions, backend::Router& router);

}  // namespace uvo::functions
