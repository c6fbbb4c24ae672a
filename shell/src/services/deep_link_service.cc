// The deep-link service: addresses of the program's own schemes from this copy's command line and from
// every hand-over of a later copy; "deep-link://new-url" to every window and "plugin:deep-link|get_current".
#include "command_helpers.h"
#include "uvo/shell/services.h"

namespace uvo::shell {

// Replaces the whole list under the lock; the hand-over subscriber calls this from the main
// thread.
void DeepLinkState::set(std::vector<std::string> urls) {
  std::lock_guard lock(mu_);
  urls_ = std::move(urls);
}

// Returns nullopt until set has been called once, which get_current answers with a JSON null.
std::optional<std::vector<std::string>> DeepLinkState::get() const {
  std::lock_guard lock(mu_);
  return urls_;
}

namespace {

// Keeps the order of the addresses, so ["uvo:a","uvo:b"] becomes the same JSON array.
json::value to_json(const std::vector<std::string>& urls) {
  json::array out;
  for (const auto& u : urls) out.emplace_back(u);
  return out;
}

class DeepLinkService : public Service {
 public:
  DeepLinkService(std::shared_ptr<HandOverBus> bus, std::vector<std::string> launch_arguments)
      : bus_(std::move(bus)), launch_arguments_(std::move(launch_arguments)) {}

  std::string name() const override { return "deep-link"; }

  Status initialize(ServiceHost& host) override {
    // The handler and the subscriber hold their own shared pointer to the state, so the state
    // lives as long as either of them, independent of the service object.
    auto state = state_;
    // The scheme list is copied, so the lambdas below keep their own copy.
    auto schemes = host.context.config.deep_link_schemes;
    host.router.add("plugin:deep-link|get_current", sync_handler([state](const Invocation&) -> CommandResult {
                      auto urls = state->get();
                      if (!urls) return json::value();
                      return to_json(*urls);
                    }));
    // This copy was started to open addresses (the system starts the program when none runs).
    auto first = deep_link_addresses(launch_arguments_, schemes);
    // An empty list is not stored, so without launch addresses get_current answers null rather
    // than an empty array.
    if (!first.empty()) state->set(std::move(first));
    if (bus_) {
      // Platform and event hub are captured by reference; they must outlive every later hand-over
      // published on the bus.
      Platform& platform = host.platform;
      EventHub& events = host.events;
      bus_->subscribe([state, schemes, &platform, &events](const HandOver& hand_over) {
        auto urls = deep_link_addresses(hand_over.arguments, schemes);
        if (urls.empty()) return;
        // The event is emitted and the state is updated on the main thread, and the event goes out
        // before get_current can see the new list.
        platform.post_to_main([state, &events, urls = std::move(urls)]() mutable {
          events.emit("deep-link://new-url", to_json(urls), EventTarget{});
          state->set(std::move(urls));
        });
      });
    }
    return Status::success();
  }

 private:
  std::shared_ptr<HandOverBus> bus_;
  std::vector<std::string> launch_arguments_;
  // Made once per service and shared with its handlers.
  std::shared_ptr<DeepLinkState> state_ = std::make_shared<DeepLinkState>();
};

}  // namespace

// A null bus gives a service that reads only the launch arguments.
std::unique_ptr<Service> make_deep_link_service(std::shared_ptr<HandOverBus> bus,
                                                std::vector<std::string> launch_arguments) {
  return std::make_unique<DeepLinkService>(std::move(bus), std::move(launch_arguments));
}

}  // namespace uvo::shell
