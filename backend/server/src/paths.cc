/*
 * Validates slash-separated paths and tells documents from collections by how many segments they
 * have. count_segments walks the path once, rejects any bad segment and returns the segment count.
 * The check_* functions turn that count into an error or Ok. parent_collection and last_segment
 * only split at the last slash and validate nothing.
 */
#include "paths.h"

namespace uvo::backend {
namespace {

// Returns the number of segments, e.g. "users/u1/songs" gives 3. The 1500 limit counts bytes, not
// characters.
Result<int> count_segments(std::string_view path) {
  if (path.empty()) return error(Code::kInvalidArgument, "Path must not be empty.");
  if (path.size() > 1500) return error(Code::kInvalidArgument, "Path is longer than 1500 bytes.");
  int count = 0;
  size_t start = 0;
  while (true) {
    size_t end = path.find('/', start);
    // The final segment runs to the end of the path. A leading, trailing or doubled slash yields
    // an empty segment, which is rejected.
    std::string_view seg = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (seg.empty()) return error(Code::kInvalidArgument, "Invalid path \"" + std::string(path) + "\": empty segment.");
    if (seg == "." || seg == "..") return error(Code::kInvalidArgument, "Invalid path \"" + std::string(path) + "\".");
    // Requiring at least 4 bytes means "__" and "___" pass, while "____" and anything like "__x__"
    // are reserved.
    if (seg.size() >= 4 && seg.substr(0, 2) == "__" && seg.substr(seg.size() - 2) == "__") {
      return error(Code::kInvalidArgument, "Invalid path \"" + std::string(path) + "\": reserved id.");
    }
    for (char c : seg) {
      // The cast makes bytes of 0x80 and above, such as UTF-8 sequences, compare as large rather
      // than negative, so only 0x00–0x1F are refused.
      if (static_cast<unsigned char>(c) < 0x20) {
        return error(Code::kInvalidArgument, "Invalid path: control characters are not allowed.");
      }
    }
    ++count;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return count;
}

}  // namespace

Status check_path(std::string_view path) { return count_segments(path).status(); }

Status check_document_path(std::string_view path) {
  auto n = count_segments(path);
  if (!n.ok()) return n.status();
  // "users/u1" has 2 segments and passes here; "users" has 1 and passes only as a collection.
  if (n.value() % 2 != 0) {
    return error(Code::kInvalidArgument,
                 "Invalid document path \"" + std::string(path) + "\": it must have an even number of segments.");
  }
  return Status::Ok();
}

Status check_collection_path(std::string_view path) {
  auto n = count_segments(path);
  if (!n.ok()) return n.status();
  if (n.value() % 2 != 1) {
    return error(Code::kInvalidArgument,
                 "Invalid collection path \"" + std::string(path) + "\": it must have an odd number of segments.");
  }
  return Status::Ok();
}

std::string parent_collection(std::string_view document_path) {
  auto slash = document_path.rfind('/');
  // A path with no slash has no parent and gives an empty string.
  return slash == std::string_view::npos ? std::string() : std::string(document_path.substr(0, slash));
}

std::string last_segment(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace uvo::backend
