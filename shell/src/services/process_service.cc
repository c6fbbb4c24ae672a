// The process service: "plugin:process|exit" and "plugin:process|restart".
#include <algorithm>

#include "command_helpers.h"
#include "uvo/shell/services.h"
#include "uvo/shell/single_instance.h"

namespace uvo::shell {

// Addresses are found once with deep_link_addresses; then every later argument equal to one of
// them is dropped, repeats included.
std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& schemes) {
  auto addresses = deep_link_addresses(arguments, schemes);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // The program's own name stays even if it looked like an address; only later arguments are dropped.
    if (i > 0 && std::find(addresses.begin(), addresses.end(), arguments[i]) != addresses.end()) continue;
    out.push_back(arguments[i]);
  }
  return out;
}

namespace {

class ProcessService : public Service {
 public:
  explicit ProcessService(std::vector<std::string> launch_arguments) : launch_arguments_(std::move(launch_arguments)) {}

  std::string name() const override { return "process"; }

  Status initialize(ServiceHost& host) override {
    Platform& platform = host.platform;
    // An absent or null code means 0; a non-number, or a number that does not fit an int
    // (to_number reports it through ec), is refused without exiting.
    host.router.add("plugin:process|exit", [&platform](const Invocation& inv, Reply reply) {
      int code = 0;
      if (const auto* c = inv.args.if_contains("code"); c != nullptr && !c->is_null()) {
        boost::system::error_code ec;
        code = c->is_number() ? c->to_number<int>(ec) : 0;
        if (!c->is_number() || ec) return reply(command_error("invalid args: `code` must be a whole number"));
      }
      // Replying first means the caller is answered before platform.exit is reached.
      reply(json::value());
      platform.exit(code);
    });
    auto schemes = host.context.config.deep_link_schemes;
    // Restart arguments are worked out once, when the service starts, from the launch arguments,
    // and are captured by value.
    auto arguments = restart_arguments(launch_arguments_, schemes);
    host.router.add("plugin:process|restart", [&platform, arguments](const Invocation&, Reply reply) {
      auto st = platform.restart(arguments);  // returns only on failure
      reply(command_error(st.message));
    });
    return Status::success();
  }

 private:
  std::vector<std::string> launch_arguments_;
};

}  // namespace

std::unique_ptr<Service> make_process_service(std::vector<std::string> launch_arguments) {
  return std::make_unique<ProcessService>(std::move(launch_arguments));
}

}  // namespace uvo::shell
