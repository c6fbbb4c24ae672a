#pragma once
// The changes of one commit as the change log keeps them: every changed document's path with its
// fields and times before and after the commit, so another node can hand them to its listeners.
#include <string>
#include <vector>

#include "change.h"
#include "uvo/backend/status.h"
#include "uvo/backend/value.h"

namespace uvo::postgres {

using backend::Change;

// The bytes stored for a commit's changes (JSON).
std::string encode_changes(const std::vector<Change>& changes);
// The changes back from their stored bytes; internal when they are damaged.
backend::Result<std::vector<Change>> decode_changes(std::string_view stored);

// A document's stored fields (JSON) and back; decode gives internal when they are damaged.
std::string encode_fields(const backend::Map& fields);
backend::Result<backend::Map> decode_fields(const std::string& path, std::string_view stored);

}  // namespace uvo::postgres
