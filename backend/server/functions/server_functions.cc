// The function table: one name, one member function.
#include <chrono>

#include "lyrics_cache.h"
#include "request_args.h"
#include "uvo/backend/bulk_delete.h"
#include "uvo/functions/functions.h"

namespace uvo::functions {

// An empty now_us falls back to the system clock in microseconds since the epoch, so tests can
// pass a fixed clock instead.
ServerFunctions::ServerFunctions(backend::Database& db, Settings settings, std::function<int64_t()> now_us)
    : db_(db), settings_(std::move(settings)), now_us_(std::move(now_us)) {
  if (!now_us_) {
    now_us_ = [] {
      return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
  // Uses settings_ rather than the parameter, because the parameter has already been moved from.
  lyrics_cache_ = open_lyrics_cache(settings_.lyrics_cache_file);
}

ServerFunctions::~ServerFunctions() = default;

Result<boost::json::value> ServerFunctions::call(const std::string& name, const Caller& caller,
                                                 const boost::json::value& data) {
  using Function = Result<boost::json::value> (ServerFunctions::*)(const Caller&, const boost::json::object&);
  // Lookup is a linear scan by name. The name is matched before the caller is checked, so an
  // unknown function gives not-found even to a caller who is not signed in.
  static const std::pair<const char*, Function> kFunctions[] = {
      {"linkToTeacher", &ServerFunctions::link_to_teacher},
      {"earnCoins", &ServerFunctions::earn_coins},
      {"unlockReward", &ServerFunctions::unlock_reward},
      {"fetchLyrics", &ServerFunctions::fetch_lyrics},
      {"generateStudentInsights", &ServerFunctions::generate_student_insights},
  };
  for (const auto& [function_name, function] : kFunctions) {
    if (name != function_name) continue;
    // Sign-in is checked before the shape of the data, so a signed-out caller gets unauthenticated
    // whatever it sent.
    if (auto s = require_signed_in(caller); !s.ok()) return s;
    auto request = request_object(data);
    if (!request.ok()) return request.status();
    return (this->*function)(caller, **request);
  }
  return backend::error(backend::Code::kNotFound, "There is no function named \"" + name + "\".");
}

void ServerFunctions::call_async(const std::string& name, const Caller& caller, const boost::json::value& data,
                                 Defer defer, Done done) {
  // Only earnCoins runs asynchronously; every other name goes through call, and done is invoked
  // before this returns.
  if (name != "earnCoins") return done(call(name, caller, data));
  if (auto s = require_signed_in(caller); !s.ok()) return done(s);
  auto request = request_object(data);
  if (!request.ok()) return done(request.status());
  earn_coins_async(caller, **request, std::move(defer), std::move(done));
}

backend::Status ServerFunctions::forget_account(const std::string& uid) {
  // The uid becomes part of a document path, so a slash would address a different document.
  if (uid.empty() || uid.find('/') != std::string::npos) {
    return backend::error(backend::Code::kInvalidArgument, "Bad account id.");
  }
  backend::Query q;
  q.collection = "coinAwardKeys";
  q.filters.push_back({{"uid"}, backend::FilterOp::kEq, backend::Value(uid)});
  // The award keys are deleted first and the counter in a separate commit, so a failure in the
  // first step leaves the counter untouched.
  if (auto s = backend::delete_matching(db_, std::move(q)); !s.ok()) return s;
  backend::Write counter;
  counter.kind = backend::Write::Kind::kDelete;
  counter.path = "coinAwardCounters/" + uid;
  std::vector<backend::Write> writes;
  writes.push_back(std::move(counter));
  auto committed = db_.commit(std::move(writes));
  return committed.ok() ? backend::Status::Ok() : committed.status();
}

}  // namespace uvo::functions
