/*
 * Checks update endpoints for a newer release and installs it. check_for_update tries the
 * endpoints in order through check_one, which fetches the manifest and compares the offered
 * version with the running one. Only for a newer version does it pick this target's download.
 * download_and_install takes that PendingUpdate. It checks the key, the program folder, the
 * address and the signature first, then downloads the archive while reporting progress events. It
 * verifies the archive's minisign signature, unpacks it into a staging folder and hands the
 * archive's single top folder to replace_bundle.
 */
#include "uvo/shell/updater.h"

#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>

#include "uvo/shell/archive_unpack.h"
#include "uvo/shell/http_fetch.h"
#include "uvo/shell/minisign.h"

namespace uvo::shell {
namespace json = boost::json;
namespace fs = std::filesystem;
namespace {

bool is_file(const std::string& path, bool executable) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return !executable || (st.st_mode & S_IXUSR) != 0;
}

bool is_real_folder(const std::string& path) {
  struct stat st;
  // lstat does not follow symbolic links, so a link to a folder is refused.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The one folder at the top of an unpacked archive, or an error.
Result<std::string> single_top_folder(const std::string& unpacked) {
  using R = Result<std::string>;
  std::error_code ec;
  std::string found;
  int count = 0;
  // If opening the folder fails, ec is set and the loop does not run, so the check below fails.
  for (const auto& entry : fs::directory_iterator(unpacked, ec)) {
    ++count;
    found = entry.path().string();
  }
  // count is tested before is_real_folder, so found is never empty when it is passed there.
  if (ec || count != 1 || !is_real_folder(found)) {
    return R::error("the update archive does not hold exactly one program folder");
  }
  return found;
}

Result<std::optional<PendingUpdate>> check_one(const UpdaterSettings& settings, const std::string& endpoint) {
  using R = Result<std::optional<PendingUpdate>>;
  auto address = check_update_address(endpoint);
  if (!address.ok) return R::error(address.message);
  auto response = http_get(endpoint, settings.max_manifest_bytes);
  if (!response.ok()) return R::error(response.error_message());
  // 204 is a success meaning no update is offered.
  if (response.value().status == 204) return std::optional<PendingUpdate>();
  if (response.value().status < 200 || response.value().status > 299) {
    return R::error("update endpoint did not respond with a successful status code");
  }
  auto manifest = parse_release_manifest(response.value().body);
  if (!manifest.ok()) return R::error(manifest.error_message());
  auto offered = parse_semantic_version(manifest.value().version);
  if (!offered.ok()) return R::error("invalid value for `version`: " + offered.error_message());
  auto running = parse_semantic_version(settings.current_version);
  if (!running.ok()) return R::error("the running version is invalid: " + running.error_message());
  // An equal or older version also means no update. Only a strictly newer one goes on to pick a
  // download, so a missing target entry matters only then.
  if (compare_versions(offered.value(), running.value()) <= 0) return std::optional<PendingUpdate>();
  auto download = pick_release_download(manifest.value().raw, settings.target);
  if (!download.ok()) return R::error(download.error_message());
  PendingUpdate update;
  update.current_version = settings.current_version;
  std::string_view version = manifest.value().version;
  // One leading v is dropped so version holds the bare number, while current_version stays as
  // configured.
  if (!version.empty() && (version[0] == 'v' || version[0] == 'V')) version.remove_prefix(1);
  update.version = std::string(version);
  update.date = manifest.value().pub_date;
  update.body = manifest.value().notes;
  update.raw = std::move(manifest.value().raw);
  update.download = std::move(download.value());
  return std::optional<PendingUpdate>(std::move(update));
}

Status install_unpacked(const UpdaterSettings& settings, const std::string& unpacked) {
  auto top = single_top_folder(unpacked);
  if (!top.ok()) return Status::error(top.error_message());
  // The marker file and an executable program named in settings must both be present before
  // anything is replaced.
  if (!is_file(top.value() + "/" + kBundleMarker, false) ||
      !is_file(top.value() + "/" + settings.executable_name, true)) {
    return Status::error("the update archive's folder is not a Uvo Studio program folder (no " +
                         settings.executable_name + " program)");
  }
  return replace_bundle(settings.program_folder, top.value(), settings.replace);
}

}  // namespace

Result<std::optional<PendingUpdate>> check_for_update(const UpdaterSettings& settings) {
  using R = Result<std::optional<PendingUpdate>>;
  if (settings.endpoints.empty()) return R::error("no update endpoint is configured");
  std::string last_error;
  for (const auto& endpoint : settings.endpoints) {
    auto result = check_one(settings, endpoint);
    // The first endpoint that answers, with or without an update, ends the search. Only failures
    // move on, and if all fail the last error is returned.
    if (result.ok()) return result;
    last_error = result.error_message();
  }
  return R::error(last_error);
}

Status download_and_install(const UpdaterSettings& settings, const PendingUpdate& update,
                            const DownloadEventSink& on_event) {
  if (settings.pubkey.empty()) return Status::error("no release-signing public key is configured");
  auto key = parse_minisign_public_key_base64(settings.pubkey);
  if (!key.ok()) return Status::error("the release-signing public key is invalid: " + key.error_message());
  if (!is_file(settings.program_folder + "/" + kBundleMarker, false)) {
    return Status::error("this copy of Uvo Studio runs from " + settings.program_folder +
                         ", which is not an installed program folder (install it with `make install`)");
  }
  // Everything that can fail without the network is checked before the download starts.
  auto address = check_update_address(update.download.url);
  if (!address.ok) return address;
  auto signature = parse_minisign_signature_base64(update.download.signature);
  if (!signature.ok()) return Status::error("the update's signature is invalid: " + signature.error_message());

  DownloadObserver observer;
  // These lambdas capture on_event by reference and must not be called after this function
  // returns. contentLength is null when the length is not known.
  observer.started = [&](std::optional<std::uint64_t> length) {
    json::object data;
    data["contentLength"] = length ? json::value(*length) : json::value(nullptr);
    on_event(json::object{{"event", "Started"}, {"data", std::move(data)}});
  };
  observer.chunk = [&](std::size_t n) {
    on_event(json::object{{"event", "Progress"}, {"data", json::object{{"chunkLength", n}}}});
  };
  auto archive = http_download(update.download.url, settings.max_archive_bytes, observer);
  if (!archive.ok()) return Status::error(archive.error_message());
  on_event(json::object{{"event", "Finished"}});

  // The whole archive is verified in memory before anything is unpacked or written.
  auto verified = verify_minisign(key.value(), signature.value(), archive.value());
  if (!verified.ok) return verified;

  auto staging = make_staging_folder(settings.program_folder);
  if (!staging.ok()) return Status::error(staging.error_message());
  std::string unpacked = staging.value() + "/unpacked";
  Status st = ::mkdir(unpacked.c_str(), 0700) == 0 ? Status::success()
                                                   : Status::error("cannot make a folder to unpack the update in");
  if (st.ok) st = unpack_tar_gz(archive.value(), unpacked);
  if (st.ok) st = install_unpacked(settings, unpacked);
  // The staging folder is removed whatever the outcome, and st holds the first step that failed,
  // since each later step runs only while st.ok is true.
  remove_tree(staging.value());
  return st;
}

}  // namespace uvo::shell
