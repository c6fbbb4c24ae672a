#pragma once
// The access rules of every collection and stored file: default deny, one rule set per path pattern.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A Lookup over the server-side database.
class DatabaseLookup final : public Lookup {
 public:
  explicit DatabaseLookup(backend::Database* db) : db_(db) {}
  std::string role_of(const std::string& uid) const override;
  std::string teacher_of(const std::string& student_uid) const override;

 private:
  std::string field_of(const std::string& path, const char* field) const;
  backend::Database* db_;
};

// The document rules.
class AccessRules final : public backend::Rules {
 public:
  explicit AccessRules(const Lookup& lookup) : lookup_(lookup) {}
  bool allow(const backend::Caller& caller, backend::Operation op, std::string_view path,
             const backend::Document* existing, const backend::Document* incoming) const override;
  bool redact(const backend::Caller& caller, std::string_view path, backend::Map& fields) const override;

 private:
  const Lookup& lookup_;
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
