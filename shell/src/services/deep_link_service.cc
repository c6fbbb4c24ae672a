// The deep-link service: keeps the current deep link for "plugin:deep-link|get_current". The address
// hand-over from the system and the "deep-link://new-url" event come with the single-instance work.
#include "command_helpers.h"
#include "uvo/shell/services.h"

namespace uvo::shell {

void DeepLinkState::set(std::vector<std::string> urls) {
  std::lock_guard lock(mu_);
  urls_ = std::move(urls);
}

std::optional<std::vector<std::string>> DeepLinkState::get() const {
  std::lock_guard lock(mu_);
  return urls_;
}

namespace {

class DeepLinkService : public Service {
 public:
  std::string name() const override { return "deep-link"; }

  Status initialize(ServiceHost& host) override {
    auto state = state_;
    host.router.add("plugin:deep-link|get_current", sync_handler([state](const Invocation&) -> CommandResult {
                      auto urls = state->get();
                      if (!urls) return json::value();
                      json::array out;
                      for (const auto& u : *urls) out.emplace_back(u);
                      return json::value(std::move(out));
                    }));
    return Status::success();
  }

 private:
  std::shared_ptr<DeepLinkState> state_ = std::make_shared<DeepLinkState>();
};

}  // namespace

std::unique_ptr<Service> make_deep_link_service() { return std::make_unique<DeepLinkService>(); }

}  // namespace uvo::shell
