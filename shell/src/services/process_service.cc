// The process service: "plugin:process|exit" and "plugin:process|restart".
#include "command_helpers.h"
#include "uvo/shell/services.h"

namespace uvo::shell {
namespace {

class ProcessService : public Service {
 public:
  std::string name() const override { return "process"; }

  Status initialize(ServiceHost& host) override {
    Platform& platform = host.platform;
    host.router.add("plugin:process|exit", [&platform](const Invocation& inv, Reply reply) {
      int code = 0;
      if (const auto* c = inv.args.if_contains("code"); c != nullptr && !c->is_null()) {
        boost::system::error_code ec;
        code = c->is_number() ? c->to_number<int>(ec) : 0;
        if (!c->is_number() || ec) return reply(command_error("invalid args: `code` must be a whole number"));
      }
      reply(json::value());
      platform.exit(code);
    });
    host.router.add("plugin:process|restart", [&platform](const Invocation&, Reply reply) {
      auto st = platform.restart();  // returns only when the restart failed
      reply(command_error(st.message));
    });
    return Status::success();
  }
};

}  // namespace

std::unique_ptr<Service> make_process_service() { return std::make_unique<ProcessService>(); }

}  // namespace uvo::shell
