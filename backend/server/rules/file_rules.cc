// File rules:
//   avatars/{uid}/profilePicture                             an image of at most 2,097,152 bytes, written by its owner
//   feedback_attachments/{uid}/{itemId}/{millis}-{fileName}  at most 10 MiB, written by {uid}
// Signed-in users read both (through the API; a download address carries its own token). Nothing else.
#include <vector>

#include "path_segments.h"
#include "uvo/rules/access_rules.h"

namespace uvo::rules {
namespace {

constexpr int64_t kAvatarLimit = 2'097'152;
constexpr int64_t kAttachmentLimit = 10LL * 1024 * 1024;

enum class Kind { kNone, kAvatar, kAttachment };

Kind kind_of(const std::vector<std::string_view>& s) {
  for (auto seg : s)
    if (seg.empty()) return Kind::kNone;
  if (s.size() == 3 && s[0] == "avatars" && s[2] == "profilePicture") return Kind::kAvatar;
  if (s.size() == 4 && s[0] == "feedback_attachments") {
    // "{epochMillis}-{fileName}": digits, a dash, then a non-empty name.
    auto name = s[3];
    auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 >= name.size()) return Kind::kNone;
    for (size_t i = 0; i < dash; ++i)
      if (name[i] < '0' || name[i] > '9') return Kind::kNone;
    return Kind::kAttachment;
  }
  return Kind::kNone;
}

}  // namespace

int64_t file_size_limit(std::string_view path) {
  switch (kind_of(split_path(path))) {
    case Kind::kAvatar: return kAvatarLimit;
    case Kind::kAttachment: return kAttachmentLimit;
    case Kind::kNone: return 0;
  }
  return 0;
}

bool allow_file(const backend::Caller& caller, FileOp op, std::string_view path, const FileWrite* write) {
  if (!caller.signed_in || caller.uid.empty()) return false;
  auto s = split_path(path);
  Kind kind = kind_of(s);
  if (kind == Kind::kNone) return false;
  const bool owner = s[1] == caller.uid;
  switch (op) {
    case FileOp::kRead: return true;
    case FileOp::kDelete: return owner || (kind == Kind::kAttachment && caller.is_admin);
    case FileOp::kCreate:
    case FileOp::kUpdate:
      if (!owner || !write || write->size < 0) return false;
      if (kind == Kind::kAvatar) return write->size <= kAvatarLimit && write->content_type.rfind("image/", 0) == 0;
      return write->size <= kAttachmentLimit;
  }
  return false;
}

}  // namespace uvo::rules
