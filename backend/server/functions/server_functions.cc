// The function table: one name, one member function.
#include <chrono>

#include "lyrics_cache.h"
#include "uvo/functions/functions.h"

namespace uvo::functions {

ServerFunctions::ServerFunctions(backend::Database& db, Settings settings, std::function<int64_t()> now_us)
    : db_(db), settings_(std::move(settings)), now_us_(std::move(now_us)) {
  if (!now_us_) {
    now_us_ = [] {
      return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
  lyrics_cache_ = std::make_unique<LyricsCache>(settings_.lyrics_cache_file);
}

ServerFunctions::~ServerFunctions() = default;

Result<boost::json::value> ServerFunctions::call(const std::string& name, const Caller& caller,
                                                 const boost::json::value& data) {
  if (name == "linkToTeacher") return link_to_teacher(caller, data);
  if (name == "earnCoins") return earn_coins(caller, data);
  if (name == "unlockReward") return unlock_reward(caller, data);
  if (name == "fetchLyrics") return fetch_lyrics(caller, data);
  if (name == "generateStudentInsights") return generate_student_insights(caller, data);
  return backend::error(backend::Code::kNotFound, "There is no function named \"" + name + "\".");
}

backend::Status ServerFunctions::forget_account(const std::string& uid) {
  if (uid.empty() || uid.find('/') != std::string::npos) {
    return backend::error(backend::Code::kInvalidArgument, "Bad account id.");
  }
  for (;;) {
    backend::Query q;
    q.collection = "coinAwardKeys";
    q.filters.push_back({{"uid"}, backend::FilterOp::kEq, backend::Value(uid)});
    q.limit = 400;
    auto keys = db_.run_query(q);
    if (!keys.ok()) return keys.status();
    std::vector<backend::Write> writes;
    for (const auto& d : *keys) {
      backend::Write w;
      w.kind = backend::Write::Kind::kDelete;
      w.path = d.path;
      writes.push_back(std::move(w));
    }
    const bool last = writes.size() < 400;
    backend::Write counter;
    counter.kind = backend::Write::Kind::kDelete;
    counter.path = "coinAwardCounters/" + uid;
    writes.push_back(std::move(counter));
    auto committed = db_.commit(std::move(writes));
    if (!committed.ok()) return committed.status();
    if (last) return backend::Status::Ok();
  }
}

}  // namespace uvo::functions
