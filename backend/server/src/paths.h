#pragma once
// Document and collection paths: "users/u1" is a document, "users/u1/songs" a collection.
#include <string>
#include <string_view>
#include <vector>

#include "uvo/backend/status.h"

namespace uvo::backend {

// Checks a path's segments: non-empty, no "." or "..", not "__x__", at most 1500 bytes in all.
Status check_path(std::string_view path);
// Checks a document path (an even number of segments).
Status check_document_path(std::string_view path);
// Checks a collection path (an odd number of segments).
Status check_collection_path(std::string_view path);
// The collection holding a document ("users/u1/songs/s1" -> "users/u1/songs").
std::string parent_collection(std::string_view document_path);
// The last segment of a path ("users/u1/songs" -> "songs").
std::string last_segment(std::string_view path);

}  // namespace uvo::backend
