// The rules' view of the database: roles, links, Teacher IDs and comment counts, read through the
// server-side database and remembered briefly.
#include <algorithm>
#include <chrono>

#include "uvo/rules/access_rules.h"

namespace uvo::rules {

using backend::Value;

namespace {
// Steady clock, so cache ages do not jump when the wall clock is set.
int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void DatabaseLookup::forget(std::string_view path) const {
  // Only profiles and links are remembered (role_of, teacher_of): other writes have nothing to forget.
  auto top_level_in = [path](std::string_view collection) {
    // True only for "<collection>/<id>" with a non-empty id and no further slash: "users/u1"
    // matches, while "users", "usersx/u1" and "users/u1/songs/s1" do not.
    return path.size() > collection.size() + 1 && path.compare(0, collection.size(), collection) == 0 &&
           path[collection.size()] == '/' && path.find('/', collection.size() + 1) == std::string_view::npos;
  };
  if (!top_level_in("users") && !top_level_in("studentTeacherLinks")) return;
  std::lock_guard lock(mu_);
  // Both field keys are erased whichever collection matched; they have the "<path>#<field>" form
  // that field_of builds.
  for (const char* field : {"role", "teacherUid"}) cache_.erase(std::string(path) + "#" + field);
}

void DatabaseLookup::forget_all() const {
  std::lock_guard lock(mu_);
  cache_.clear();
}

// Returns a document's string field, remembered per path and field for ttl_ms_ milliseconds; a
// missing document, missing field or non-string value is remembered as an empty string too.
std::string DatabaseLookup::field_of(const std::string& path, const char* name) const {
  if (!db_) return {};
  const std::string key = path + "#" + name;
  const int64_t now = steady_ms();
  {
    std::lock_guard lock(mu_);
    auto it = cache_.find(key);
    // With ttl_ms_ of 0 the age test never passes, so every call reads the database.
    if (it != cache_.end() && now - it->second.at_ms < ttl_ms_) return it->second.value;
  }
  // The read runs outside the lock, so two threads may both read; the later store wins.
  std::string value;
  auto doc = db_->get(path);
  if (doc.ok() && doc.value()) {
    auto it = doc.value()->fields.find(name);
    if (it != doc.value()->fields.end()) {
      if (const auto* s = std::get_if<std::string>(&it->second.v)) value = *s;
    }
  }
  std::lock_guard lock(mu_);
  // Past 10000 entries the whole cache is dropped at once rather than evicting single entries.
  if (cache_.size() > 10000) cache_.clear();
  cache_[key] = Entry{value, now};
  return value;
}

std::string DatabaseLookup::role_of(const std::string& uid) const {
  // A uid with a slash is refused without a read, so it cannot reach a deeper path under users.
  if (uid.empty() || uid.find('/') != std::string::npos) return {};
  return field_of("users/" + uid, "role");
}

std::string DatabaseLookup::first_role_of(const std::string& uid) const {
  if (!ledger_ || uid.empty()) return {};
  return ledger_->role_of(uid);
}

std::string DatabaseLookup::display_name_of(const std::string& uid) const {
  if (uid.empty() || uid.find('/') != std::string::npos || !db_) return {};
  auto doc = db_->get("users/" + uid);
  if (!doc.ok() || !doc.value()) return {};
  auto it = doc.value()->fields.find("displayName");
  if (it == doc.value()->fields.end()) return {};
  const auto* name = std::get_if<std::string>(&it->second.v);
  return name ? *name : std::string();
}

std::vector<std::string> DatabaseLookup::holders_of_teacher_id(const std::string& teacher_id) const {
  std::vector<std::string> out;
  if (!db_ || teacher_id.empty()) return out;
  backend::Query q;
  q.collection = "teachers";
  q.filters.push_back({{"teacherId"}, backend::FilterOp::kEq, Value(teacher_id)});
  q.limit = 10;
  auto found = db_->run_query(q);
  if (!found.ok()) return {std::string("?")};  // unknown: treat as taken
  // Each holder is the last segment of a teacher document's path; at most 10 are returned.
  for (const auto& d : found.value()) out.push_back(d.path.substr(d.path.rfind('/') + 1));
  return out;
}

int64_t DatabaseLookup::comment_count(const std::string& item_path) const {
  // Inside a commit check the count includes the comments that earlier writes of the same commit add.
  if (const auto* in_commit = backend::tls_in_commit_counter)
    return std::max<int64_t>((*in_commit)(item_path + "/comments"), 0);
  if (!db_) return 0;
  backend::Query q;
  q.collection = item_path + "/comments";
  auto n = db_->count(q);
  // A failed count reads as 0.
  return n.ok() ? n.value() : 0;
}

std::string DatabaseLookup::teacher_of(const std::string& student_uid) const {
  if (student_uid.empty() || student_uid.find('/') != std::string::npos) return {};
  return field_of("studentTeacherLinks/" + student_uid, "teacherUid");
}

}  // namespace uvo::rules
