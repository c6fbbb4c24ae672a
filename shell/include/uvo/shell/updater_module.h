#pragma once
// The updater module: the update flow's network, signature and archive work (libcurl, libsodium,
// libarchive and what they pull in), built as a shared object that is carried inside the program and
// loaded the first time an update is checked for or installed, so none of it is mapped while the
// program starts.
#include <optional>

#include "uvo/shell/result.h"
#include "uvo/shell/updater.h"

namespace uvo::shell {

// The module's entry points. Both catch everything inside the module and answer errors as results.
struct UpdaterModule {
  // check_for_update of updater.h.
  Result<std::optional<PendingUpdate>> (*check_for_update)(const UpdaterSettings& settings);
  // download_and_install of updater.h.
  Status (*download_and_install)(const UpdaterSettings& settings, const PendingUpdate& update,
                                 const DownloadEventSink& on_event);
};

// The version of UpdaterModule the program and the module must agree on; a change of the struct or of
// the types it passes changes it.
inline constexpr int kUpdaterModuleInterface = 1;

// The name of the one symbol the module exports: `const UpdaterModule* (int interface)`, null when the
// module does not speak `interface`.
inline constexpr const char* kUpdaterModuleEntry = "uvo_updater_module";

// Loads the updater module built into this program, once: later calls answer the same entry points.
// Thread-safe. An error ("the updater could not be loaded: …") when the system refuses to load it; a
// later call tries again.
Result<const UpdaterModule*> load_updater_module();

}  // namespace uvo::shell
