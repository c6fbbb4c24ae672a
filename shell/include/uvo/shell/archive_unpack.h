#pragma once
// Unpacking of an update archive (gzip-compressed tar) into a folder, refusing entries that would
// leave it.
#include <cstdint>
#include <string>
#include <string_view>

#include "uvo/shell/result.h"

namespace uvo::shell {

// Limits of one unpacking.
struct UnpackLimits {
  std::uint64_t max_total_bytes = 4ull << 30;  // sum of the entries' sizes
  std::uint64_t max_entries = 200000;
};

// Unpacks the tar.gz `archive` into the existing, empty folder `destination`. Refused (an error naming
// the entry): absolute names, names with a ".." part, links whose target leaves `destination`, and
// entries that are neither files, folders nor links. Set-user/group-id bits are not restored. On an
// error, what was written so far stays in `destination` for the caller to remove.
Status unpack_tar_gz(std::string_view archive, const std::string& destination, const UnpackLimits& limits = {});

// True when the relative name `name` stays inside its folder: not absolute, no ".." part, not empty.
bool is_contained_entry_name(std::string_view name);
// True when a symbolic link at the relative name `link_name` pointing at `target` resolves inside the
// folder: a relative target whose ".." parts all come first and never climb above the folder.
bool is_contained_link(std::string_view link_name, std::string_view target);

}  // namespace uvo::shell
