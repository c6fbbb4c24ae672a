#pragma once
// The update flow behind the updater service: check the release manifest, then download, verify,
// unpack and install a newer build in place of the running program's folder.
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uvo/shell/bundle_replacer.h"
#include "uvo/shell/update_manifest.h"

namespace uvo::shell {

// The name of the file that marks a folder as an installed program folder (written by the installer
// and present in every release archive's folder). A folder without it is never replaced.
inline constexpr const char* kBundleMarker = ".uvo-studio-bundle";

// Everything the flow needs to know about this build and where it is installed.
struct UpdaterSettings {
  std::vector<std::string> endpoints;  // manifest addresses, tried in order
  std::string pubkey;                  // Base64 of the release-signing minisign public-key file
  std::string current_version;         // the running version
  std::string target{kUpdateTarget};   // key searched for in `platforms`
  std::string program_folder;          // the installed program folder (holds the executable)
  std::string executable_name;         // the executable inside it
  std::size_t max_manifest_bytes = 1u << 20;
  std::size_t max_archive_bytes = 1024u << 20;
  ReplaceOptions replace;
};

// The compiled-in settings with the environment's overrides: UVO_UPDATER_ENDPOINT (one manifest
// address) and UVO_UPDATER_PUBKEY replace the configured endpoints and key when set and non-empty.
UpdaterSettings updater_settings_from(const std::vector<std::string>& endpoints, const std::string& pubkey,
                                      const std::string& current_version, const std::string& executable_path);

// A newer release found by a check.
struct PendingUpdate {
  std::string current_version;
  std::string version;  // without a leading "v"
  std::optional<std::string> date;
  std::optional<std::string> body;
  boost::json::value raw;
  ReleaseDownload download;
};

// Fetches the manifest: nothing for 204 or a version not strictly newer than the running one; an error
// for a failed request, a status outside 200–299 ("update endpoint did not respond with a successful
// status code"), an invalid manifest or a missing download entry.
Result<std::optional<PendingUpdate>> check_for_update(const UpdaterSettings& settings);

// The update description handed to the web UI, with the resource id `rid` of the pending update.
boost::json::value describe_update(const PendingUpdate& update, std::uint32_t rid);

// One download event as the channel carries it: {"event":"Started","data":{"contentLength":n|null}},
// {"event":"Progress","data":{"chunkLength":n}} or {"event":"Finished"}.
using DownloadEventSink = std::function<void(const boost::json::value& event)>;

// Downloads the archive (events on `on_event`), verifies its signature with the settings' key before
// anything is unpacked, unpacks it beside the installed folder, checks that it holds one program folder
// with the marker and the executable, and swaps it in (replace_bundle). After any error the installed
// folder is as it was and nothing of the update is left behind.
Status download_and_install(const UpdaterSettings& settings, const PendingUpdate& update,
                            const DownloadEventSink& on_event);

}  // namespace uvo::shell
