#pragma once
// Replacement of the installed program folder by a new one, keeping the old folder until the new one
// is in place.
#include <string>

#include "uvo/shell/result.h"

namespace uvo::shell {

// The error of a replacement that needed administrator rights and did not get them or failed.
inline constexpr const char* kMoveIntoPlaceFailed = "Failed to move the new app into place";

// How a replacement runs.
struct ReplaceOptions {
  // The system's elevation tool, run as `<tool> /bin/sh -c <fixed script> sh <installed> <replacement>`
  // when the installed folder's parent may not be changed by this user.
  std::string elevation_tool = "pkexec";
};

// Where an update is unpacked: a new private folder beside `installed` (same file system, so the swap
// is a rename) when its parent folder is writable, otherwise a new folder under the temporary folder.
Result<std::string> make_staging_folder(const std::string& installed);

// Puts the folder `replacement` in the place of the folder `installed` and sets its modification time
// to now. The two are swapped in one step where the file system allows, otherwise `installed` is moved
// aside and put back on any failure; the old folder is removed only once the new one is in place. When
// this user may not change the parent folder, the same is done through `options.elevation_tool`; its
// refusal or failure is kMoveIntoPlaceFailed. `installed` is unchanged after any error.
Status replace_bundle(const std::string& installed, const std::string& replacement, const ReplaceOptions& options = {});

// Removes `path` and everything under it (links are removed, not followed); errors are ignored.
void remove_tree(const std::string& path);

}  // namespace uvo::shell
