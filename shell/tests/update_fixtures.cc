/*
 * Builds the fixtures the updater tests use: temporary folders that remove themselves, a minisign
 * key pair driven through the command-line tool, standard Base64 through libsodium,
 * gzip-compressed tar archives built in memory with libarchive, and a sorted text listing of a
 * folder tree for comparisons. MinisignKeyPair keeps its keys, and the file it signs, inside its
 * own TempFolder, so every sign call on one pair reuses the same "data" and "data.minisig" files.
 * Any shell command that exits nonzero throws std::runtime_error.
 */
#include "update_fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

namespace uvo::test {
namespace fs = std::filesystem;
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// std::system returns the shell's exit status; any nonzero value, including a shell that could not
// start, throws with the command in the message.
void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("command failed: " + command);
}

}  // namespace

TempFolder::TempFolder() {
  // mkdtemp replaces the trailing six X's in place with a unique suffix and creates the folder
  // with mode 0700.
  std::string pattern = (fs::temp_directory_path() / "uvo-updater-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Folders a test made read-only must be writable again to be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Symlinked folders are skipped because fs::permissions follows links and would change the
    // target's permissions.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

MinisignKeyPair::MinisignKeyPair() {
  const std::string& dir = folder_.path();
  // -W makes the secret key without a password, so later -S runs never prompt.
  run("minisign -G -W -p '" + dir + "/key.pub' -s '" + dir + "/key.sec' >/dev/null 2>&1");
}

std::string MinisignKeyPair::public_key_text() const { return read_file(folder_.path() + "/key.pub"); }

std::string MinisignKeyPair::public_key_base64() const { return base64(public_key_text()); }

std::string MinisignKeyPair::sign(const std::string& data, bool legacy) const {
  const std::string& dir = folder_.path();
  write_file(dir + "/data", data);
  std::remove((dir + "/data.minisig").c_str());
  // -l selects the legacy signature form, which is not prehashed; -t sets the trusted comment
  // stored in the signature.
  run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + dir + "/key.sec' -m '" + dir +
      "/data' -t 'release for tests' >/dev/null 2>&1");
  return read_file(dir + "/data.minisig");
}

std::string MinisignKeyPair::sign_base64(const std::string& data, bool legacy) const {
  return base64(sign(data, legacy));
}

std::string base64(const std::string& data) {
  // The encoded length includes the terminating zero: 3 bytes give 4 characters plus 1, so 5 here
  // and 4 after the resize below.
  std::string out(sodium_base64_encoded_len(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::string make_tar_gz(const std::vector<TarEntry>& entries) {
  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
  archive_write_add_filter_gzip(a.get());
  archive_write_set_format_pax_restricted(a.get());
  std::size_t used = 0;
  // libarchive writes into this fixed memory block and does not grow it. The block is 1 MiB plus
  // each entry's content size plus 4096 bytes for headers and padding; two 10-byte files give
  // 1048576 + 2 × 4106.
  std::string buffer(1 << 20, '\0');
  for (const auto& e : entries) buffer.resize(buffer.size() + e.content.size() + 4096);
  archive_write_open_memory(a.get(), buffer.data(), buffer.size(), &used);
  for (const auto& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    archive_entry_set_pathname(entry.get(), e.name.c_str());
    archive_entry_set_perm(entry.get(), static_cast<mode_t>(e.mode));
    // A fixed modification time keeps the entries independent of when the test runs.
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    switch (e.kind) {
      case TarEntry::Kind::kFile:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
        break;
      case TarEntry::Kind::kFolder: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
      case TarEntry::Kind::kSymlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), e.content.c_str());
        break;
      case TarEntry::Kind::kHardlink:
        // A hard link is written as a regular-file entry that names its target, with no data after
        // it, because data is written only for kFile.
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), e.content.c_str());
        break;
    }
    archive_write_header(a.get(), entry.get());
    if (e.kind == TarEntry::Kind::kFile) archive_write_data(a.get(), e.content.data(), e.content.size());
  }
  archive_write_close(a.get());
  // used now holds the number of bytes the archive actually wrote.
  buffer.resize(used);
  return buffer;
}

std::vector<TarEntry> program_folder_entries(const std::string& folder, const std::string& executable,
                                             const std::string& version) {
  // The folder entry comes first so an extractor creates it before the files inside it.
  return {
      {folder + "/", TarEntry::Kind::kFolder, "", 0755},
      {folder + "/.uvo-studio-bundle", TarEntry::Kind::kFile, "Uvo Studio program folder\n", 0644},
      {folder + "/" + executable, TarEntry::Kind::kFile, "#!/bin/sh\necho " + version + "\n", 0755},
      {folder + "/VERSION", TarEntry::Kind::kFile, version + "\n", 0644},
  };
}

std::string describe_tree(const std::string& root) {
  // A std::set sorts the lines, so the result does not depend on the order in which the folder is
  // walked.
  std::set<std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = it->path().lexically_relative(root).string();
    // Links are tested first because is_regular_file follows them; otherwise a link to a file
    // would be listed with that file's content.
    if (it->is_symlink()) {
      lines.insert(rel + "->" + fs::read_symlink(it->path()).string());
    } else if (it->is_regular_file()) {
      lines.insert(rel + "=" + read_file(it->path().string()));
    } else {
      lines.insert(rel + "/");
    }
  }
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace uvo::test
