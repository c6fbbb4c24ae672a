// The update flow's settings and the update description the page gets: the parts of updater.h the
// program needs without loading the updater module.
#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>

#include "uvo/shell/updater.h"

namespace uvo::shell {
namespace json = boost::json;
namespace fs = std::filesystem;

// Copies the given endpoints, key and version, then lets non-empty UVO_UPDATER_ENDPOINT and
// UVO_UPDATER_PUBKEY override them; the executable path is split so that
// "/opt/uvo/lib/uvo-studio/uvo-studio" gives program_folder "/opt/uvo/lib/uvo-studio" and
// executable_name "uvo-studio".
UpdaterSettings updater_settings_from(const std::vector<std::string>& endpoints, const std::string& pubkey,
                                      const std::string& current_version, const std::string& executable_path) {
  UpdaterSettings s;
  s.endpoints = endpoints;
  s.pubkey = pubkey;
  s.current_version = current_version;
  // An empty variable counts as unset; a set one replaces the whole endpoint list with that single
  // address.
  if (const char* e = std::getenv("UVO_UPDATER_ENDPOINT"); e != nullptr && *e != '\0') s.endpoints = {e};
  if (const char* k = std::getenv("UVO_UPDATER_PUBKEY"); k != nullptr && *k != '\0') s.pubkey = k;
  fs::path exe(executable_path);
  s.program_folder = exe.parent_path().string();
  s.executable_name = exe.filename().string();
  return s;
}

json::value describe_update(const PendingUpdate& update, std::uint32_t rid) {
  json::object out;
  out["rid"] = rid;
  out["currentVersion"] = update.current_version;
  out["version"] = update.version;
  // A missing date or body becomes JSON null rather than being left out, so the object always has
  // the same keys.
  out["date"] = update.date ? json::value(*update.date) : json::value(nullptr);
  out["body"] = update.body ? json::value(*update.body) : json::value(nullptr);
  out["rawJson"] = update.raw;
  return out;
}

}  // namespace uvo::shell
