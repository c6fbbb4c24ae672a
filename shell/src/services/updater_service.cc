// The updater service's place in the start-up order and its commands. Checking, downloading and
// installing releases is not built yet: every command answers that plainly.
#include "command_helpers.h"
#include "uvo/shell/services.h"

namespace uvo::shell {
namespace {

class UpdaterService : public Service {
 public:
  std::string name() const override { return "updater"; }

  Status initialize(ServiceHost& host) override {
    for (const char* command : {"check", "download", "download_and_install", "install"}) {
      host.router.add(std::string("plugin:updater|") + command, [](const Invocation&, Reply reply) {
        reply(command_error("the updater is not available in this build"));
      });
    }
    return Status::success();
  }
};

}  // namespace

std::unique_ptr<Service> make_updater_service() { return std::make_unique<UpdaterService>(); }

}  // namespace uvo::shell
