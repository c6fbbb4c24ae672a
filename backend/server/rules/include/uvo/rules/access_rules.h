#pragma once
// The access rules of every collection and stored file: default deny, one rule set per path pattern.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "uvo/backend/caller.h"
#include "uvo/backend/database.h"
#include "uvo/backend/rules.h"

namespace uvo::rules {

// Looks up the documents a rule depends on (the caller's profile, a student's link).
class Lookup {
 public:
  virtual ~Lookup() = default;
  // The "role" of users/{uid}, or "" when the profile or the field is missing.
  virtual std::string role_of(const std::string& uid) const = 0;
  // The "teacherUid" of studentTeacherLinks/{student_uid}, or "" when not linked.
  virtual std::string teacher_of(const std::string& student_uid) const = 0;
};

// A Lookup over the server-side database. Answers are remembered for at most `ttl_ms` (one query checks
// each of its documents against the same link), and forgotten at once when a client writes the document.
class DatabaseLookup final : public Lookup {
 public:
  explicit DatabaseLookup(backend::Database* db, int64_t ttl_ms = 1000) : db_(db), ttl_ms_(ttl_ms) {}
  std::string role_of(const std::string& uid) const override;
  std::string teacher_of(const std::string& student_uid) const override;
  // Forgets what is remembered about the document at `path` (called for every client write).
  void forget(std::string_view path) const;

 private:
  std::string field_of(const std::string& path, const char* field) const;
  backend::Database* db_;
  int64_t ttl_ms_;
  struct Entry {
    std::string value;
    int64_t at_ms;
  };
  mutable std::mutex mu_;
  mutable std::unordered_map<std::string, Entry> cache_;
};

// The most documents a collection may hold through client creates (0 = no limit): a student's songs, 1000.
int64_t document_limit(std::string_view collection_path);

// The document rules.
class AccessRules final : public backend::Rules {
 public:
  // `on_write` (optional) is told the path of every write that is checked.
  explicit AccessRules(const Lookup& lookup, std::function<void(std::string_view)> on_write = {})
      : lookup_(lookup), on_write_(std::move(on_write)) {}
  bool allow(const backend::Caller& caller, backend::Operation op, std::string_view path,
             const backend::Document* existing, const backend::Document* incoming) const override;
  bool redact(const backend::Caller& caller, std::string_view path, backend::Map& fields) const override;
  int64_t max_documents(std::string_view collection_path) const override { return document_limit(collection_path); }

 private:
  const Lookup& lookup_;
  std::function<void(std::string_view)> on_write_;
};

// What is asked of the file rules.
enum class FileOp { kRead, kCreate, kUpdate, kDelete };

// The incoming file of a create or update.
struct FileWrite {
  int64_t size = 0;
  std::string content_type;
};

// May `caller` do `op` on the stored file at `path`? `write` is set for creates and updates.
bool allow_file(const backend::Caller& caller, FileOp op, std::string_view path, const FileWrite* write);

// The largest file each path pattern accepts (0 when the path matches no pattern).
int64_t file_size_limit(std::string_view path);

}  // namespace uvo::rules
