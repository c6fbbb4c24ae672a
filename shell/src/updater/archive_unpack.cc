/*
 * Unpacks a gzip-compressed tar held in memory into a destination folder with libarchive, checking
 * each entry before it is written. An entry must have a relative name without "..", and it must be
 * a regular file, folder, hard link or symbolic link. Together the entries must stay within the
 * entry-count and total-size limits, and link targets must stay inside the unpacked tree. Names
 * are rewritten to sit under destination, and permissions are cut to the 0777 bits. The first
 * failure stops the unpack and returns its reason; entries written before it stay on disk.
 */
#include "uvo/shell/archive_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace uvo::shell {
namespace {

// The parts of a '/'-separated name, without empty and "." parts.
std::vector<std::string_view> parts_of(std::string_view name) {
  // Example: "./a//b/" gives ["a", "b"]; ".." parts are kept so the callers can judge them.
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    std::size_t at = name.find('/');
    std::string_view part = name.substr(0, at);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (at == std::string_view::npos) break;
    name.remove_prefix(at + 1);
  }
  return parts;
}

std::string archive_error(archive* a, const std::string& what) {
  const char* text = archive_error_string(a);
  return what + (text ? std::string(": ") + text : std::string());
}

}  // namespace

// Refuses empty and absolute names, names made only of "." or slashes, and any ".." part, even one
// that would stay inside, such as "a/../b".
bool is_contained_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  auto parts = parts_of(name);
  if (parts.empty()) return false;
  for (auto part : parts) {
    if (part == "..") return false;
  }
  return true;
}

bool is_contained_link(std::string_view link_name, std::string_view target) {
  if (target.empty() || target.front() == '/' || !is_contained_entry_name(link_name)) return false;
  // Example: link "a/b/l" has depth 2, so target "../../c" reaches depth 0 and passes, while
  // "../../../c" drops to -1 and fails.
  auto depth_parts = parts_of(link_name);
  int depth = static_cast<int>(depth_parts.size()) - 1;  // folders above the link, inside the root
  // ".." only at the start: climbing over the link's own (real) folders is checked here, while a ".."
  // after another part could climb out of a folder reached through another link.
  bool descending = false;
  for (auto part : parts_of(target)) {
    if (part == "..") {
      if (descending || --depth < 0) return false;
    } else {
      descending = true;
    }
  }
  return true;
}

Status unpack_tar_gz(std::string_view data, const std::string& destination, const UnpackLimits& limits) {
  std::unique_ptr<archive, decltype(&archive_read_free)> in(archive_read_new(), &archive_read_free);
  std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_disk_new(), &archive_write_free);
  if (!in || !out) return Status::error("could not start unpacking the update");
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  archive_read_support_format_gnutar(in.get());
  // Names are checked below; libarchive also refuses ".." and writing through links as a second guard.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
  // The archive is read straight from data, which must stay alive until this function returns.
  if (archive_read_open_memory(in.get(), data.data(), data.size()) != ARCHIVE_OK) {
    return Status::error(archive_error(in.get(), "the update archive cannot be read"));
  }
  std::uint64_t total = 0;
  std::uint64_t entries = 0;
  archive_entry* entry = nullptr;
  while (true) {
    int rc = archive_read_next_header(in.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      return Status::error(archive_error(in.get(), "the update archive is damaged"));
    }
    // Folders and links count toward max_entries as well as files.
    if (++entries > limits.max_entries) return Status::error("the update archive has too many entries");
    const char* raw_name = archive_entry_pathname(entry);
    // A missing name becomes empty, which is_contained_entry_name refuses.
    std::string name = raw_name ? raw_name : "";
    if (!is_contained_entry_name(name)) {
      return Status::error("the update archive's entry \"" + name + "\" would be written outside its folder");
    }
    const char* hardlink = archive_entry_hardlink(entry);
    mode_t type = archive_entry_filetype(entry);
    if (hardlink != nullptr) {
      if (!is_contained_entry_name(hardlink)) {
        return Status::error("the update archive's link \"" + name + "\" points outside its folder");
      }
      // The hard-link target is a name from the archive root, so it gets the same destination
      // prefix as the entry's own name below.
      archive_entry_set_hardlink(entry, (destination + "/" + hardlink).c_str());
    } else if (type == AE_IFLNK) {
      // Symbolic-link targets stay as written, relative to the link, and are checked against the
      // link's own depth.
      const char* target = archive_entry_symlink(entry);
      if (target == nullptr || !is_contained_link(name, target)) {
        return Status::error("the update archive's link \"" + name + "\" points outside its folder");
      }
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      return Status::error("the update archive's entry \"" + name + "\" is not a file, folder or link");
    }
    // Sizes come from the headers; an entry with no size set, or size zero, adds nothing to total.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
      total += static_cast<std::uint64_t>(archive_entry_size(entry));
      if (total > limits.max_total_bytes) return Status::error("the update archive unpacks to too many bytes");
    }
    archive_entry_set_pathname(entry, (destination + "/" + name).c_str());
    // Keeps only the permission bits, so set-user-id, set-group-id and sticky bits from the
    // archive are dropped.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
      return Status::error(archive_error(out.get(), "cannot unpack \"" + name + "\""));
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    // Each block carries its offset, so the writer places data where the archive says, including
    // after holes in sparse files.
    while ((rc = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK) {
        return Status::error(archive_error(out.get(), "cannot unpack \"" + name + "\""));
      }
    }
    // Anything other than end of data here means a truncated or damaged entry body.
    if (rc != ARCHIVE_EOF) return Status::error(archive_error(in.get(), "the update archive is damaged"));
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
      return Status::error(archive_error(out.get(), "cannot unpack \"" + name + "\""));
    }
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    return Status::error(archive_error(out.get(), "cannot finish unpacking the update"));
  }
  return Status::success();
}

}  // namespace uvo::shell
