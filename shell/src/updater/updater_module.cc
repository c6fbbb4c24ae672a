// The updater module's entry: the update flow of updater.cc behind the one exported symbol. Nothing
// thrown inside the module leaves it; the program gets every failure as a result.
#include <exception>
#include <string>

#include "uvo/shell/updater.h"
#include "uvo/shell/updater_module.h"

namespace uvo::shell {
namespace {

std::string failure_text(const char* what) { return std::string("the updater failed: ") + what; }

Result<std::optional<PendingUpdate>> guarded_check(const UpdaterSettings& settings) {
  using R = Result<std::optional<PendingUpdate>>;
  try {
    return check_for_update(settings);
  } catch (const std::exception& e) {
    return R::error(failure_text(e.what()));
  } catch (...) {
    return R::error(failure_text("unknown error"));
  }
}

Status guarded_install(const UpdaterSettings& settings, const PendingUpdate& update,
                       const DownloadEventSink& on_event) {
  try {
    return download_and_install(settings, update, on_event);
  } catch (const std::exception& e) {
    return Status::error(failure_text(e.what()));
  } catch (...) {
    return Status::error(failure_text("unknown error"));
  }
}

constexpr UpdaterModule kModule{&guarded_check, &guarded_install};

}  // namespace
}  // namespace uvo::shell

extern "C" __attribute__((visibility("default"))) const uvo::shell::UpdaterModule* uvo_updater_module(int interface) {
  return interface == uvo::shell::kUpdaterModuleInterface ? &uvo::shell::kModule : nullptr;
}
