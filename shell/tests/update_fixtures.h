#pragma once
// Fixtures for updater tests: a real minisign key pair made with the `minisign` tool, tar.gz archives
// built entry by entry, and temporary folders.
#include <string>
#include <utility>
#include <vector>

namespace uvo::test {

// A new folder under the temporary folder, removed with everything in it when the object goes away.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A minisign key pair made by `minisign -G` in its own folder.
class MinisignKeyPair {
 public:
  MinisignKeyPair();
  // The public-key file's text, and its standard Base64 encoding (the form of the key setting).
  std::string public_key_text() const;
  std::string public_key_base64() const;
  // The signature file's text for `data` made by `minisign -S` (prehashed, or the legacy form).
  std::string sign(const std::string& data, bool legacy = false) const;
  // The Base64 encoding of sign(data) (the form of a manifest's `signature`).
  std::string sign_base64(const std::string& data, bool legacy = false) const;

 private:
  TempFolder folder_;
};

// Standard Base64 of `data`.
std::string base64(const std::string& data);

// One entry of a test archive.
struct TarEntry {
  enum class Kind { kFile, kFolder, kSymlink, kHardlink };
  TarEntry(std::string entry_name, Kind entry_kind = Kind::kFile, std::string entry_content = "", int entry_mode = 0644)
      : name(std::move(entry_name)), kind(entry_kind), content(std::move(entry_content)), mode(entry_mode) {}
  std::string name;
  Kind kind = Kind::kFile;
  std::string content;  // file content, or the link target
  int mode = 0644;
};

// A gzip-compressed tar archive holding `entries` in order, names exactly as given.
std::string make_tar_gz(const std::vector<TarEntry>& entries);

// The entries of a program folder `folder` that prints `version` for `--version`: the bundle marker and
// an executable shell script named `executable`.
std::vector<TarEntry> program_folder_entries(const std::string& folder, const std::string& executable,
                                             const std::string& version);

// Every file under `root` with its content, as "relative/name=content" lines, sorted (links as "->target").
std::string describe_tree(const std::string& root);

}  // namespace uvo::test
