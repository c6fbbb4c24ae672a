// The updater service: "plugin:updater|check" and "plugin:updater|download_and_install". The network
// and disk work runs on a background thread, in the updater module that thread loads on first use;
// answers and progress reach the page on the main thread.
#include <unistd.h>

#include <climits>
#include <map>
#include <thread>

#include "command_helpers.h"
#include "uvo/shell/services.h"
#include "uvo/shell/updater.h"
#include "uvo/shell/updater_module.h"

namespace uvo::shell {
namespace {

// readlink does not add a NUL, so the string is built from the returned length; on failure the
// result is empty.
std::string running_executable() {
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  return n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string();
}

// What background work shares with the service: the way to the main thread, while the program runs.
struct Runner {
  std::mutex mu;
  Platform* platform = nullptr;  // null once the service is gone

  // Runs `task` on the main thread unless the service has ended.
  void post(std::function<void()> task) {
    std::lock_guard lock(mu);
    // The check and the post happen under the lock, so the destructor cannot clear the pointer
    // between them.
    if (platform != nullptr) platform->post_to_main(std::move(task));
  }
};

class UpdaterService : public Service {
 public:
  // Clearing the pointer under the lock turns later posts from still-running background threads
  // into no-ops; those threads hold their own reference to the Runner, so it outlives the service.
  ~UpdaterService() override {
    std::lock_guard lock(runner_->mu);
    runner_->platform = nullptr;
  }

  std::string name() const override { return "updater"; }

  Status initialize(ServiceHost& host) override {
    const AppConfig& config = host.context.config;
    settings_ =
        updater_settings_from(config.updater_endpoints, config.updater_pubkey, config.version, running_executable());
    runner_->platform = &host.platform;
    resources_ = &host.resources;
    callbacks_ = host.callbacks;
    host.router.add("plugin:updater|check", [this](const Invocation&, Reply reply) { check(std::move(reply)); });
    host.router.add("plugin:updater|download_and_install",
                    [this](const Invocation& inv, Reply reply) { download_and_install(inv, std::move(reply)); });
    // Separate download and install commands exist only to answer with an error.
    for (const char* command : {"download", "install"}) {
      host.router.add(std::string("plugin:updater|") + command, [](const Invocation&, Reply reply) {
        reply(command_error("this build installs updates with download_and_install only"));
      });
    }
    return Status::success();
  }

 private:
  void check(Reply reply) {
    // The thread works on its own copy of the settings.
    auto settings = settings_;
    // The thread is detached and touches `this` only inside tasks posted through the runner, which
    // run only while the service exists.
    std::thread([this, settings, reply = std::move(reply), runner = runner_]() mutable {
      auto module = load_updater_module();
      auto result = module.ok() ? module.value()->check_for_update(settings)
                                : Result<std::optional<PendingUpdate>>::error(module.error_message());
      runner->post([this, result = std::move(result), reply = std::move(reply)]() mutable {
        if (!result.ok()) return reply(command_error(result.error_message()));
        if (!result.value()) return reply(json::value(nullptr));
        auto pending = std::make_shared<PendingUpdate>(std::move(*result.value()));
        // The resource table holds the pending update, while pending_ keeps only a weak reference
        // under the same id; entries whose update has since been released are pruned on each
        // successful check.
        std::uint32_t rid = resources_->add(pending);
        std::erase_if(pending_, [](const auto& entry) { return entry.second.expired(); });
        pending_[rid] = pending;
        reply(describe_update(*pending, rid));
      });
    }).detach();
  }

  void download_and_install(const Invocation& inv, Reply reply) {
    const auto* on_event = inv.args.if_contains("onEvent");
    // A missing onEvent yields an error result, so a missing and a malformed channel fail the same
    // way.
    auto channel_id = on_event ? Channel::parse_id(*on_event) : Result<std::uint32_t>::error("");
    if (!channel_id.ok()) return reply(command_error("invalid args: `onEvent` must be a channel"));
    const auto* rid_value = inv.args.if_contains("rid");
    boost::system::error_code ec;
    // A missing, non-numeric or zero rid, or one outside the uint32 range, is refused.
    std::uint32_t rid = rid_value && rid_value->is_number() ? rid_value->to_number<std::uint32_t>(ec) : 0;
    if (rid == 0 || ec) return reply(command_error("invalid args: `rid` must be a resource id"));
    auto held = resources_->get(rid);
    auto it = pending_.find(rid);
    // The id must still be held in the resource table and hold the very object this service
    // created, so an id now used by another kind of resource is turned away.
    if (held == nullptr || it == pending_.end() || it->second.lock() != held) {
      return reply(command_error("the update is no longer available: check for updates again"));
    }
    // Only one install runs at a time; the flag is set here and cleared only in the task posted
    // back when the work ends, both on the main thread.
    if (installing_) return reply(command_error("an update is already being installed"));
    installing_ = true;
    auto update = std::static_pointer_cast<PendingUpdate>(held);
    auto channel = std::make_shared<Channel>(channel_id.value(), callbacks_);
    auto settings = settings_;
    std::thread([this, settings, update, channel, reply = std::move(reply), runner = runner_]() mutable {
      // Every progress event is posted to the main thread and sent on the channel there.
      DownloadEventSink on_event = [&](const json::value& event) {
        runner->post([channel, event] { channel->send(event); });
      };
      auto module = load_updater_module();
      Status st = module.ok() ? module.value()->download_and_install(settings, *update, on_event)
                              : Status::error(module.error_message());
      // Closes the channel and clears the flag on the main thread before answering; if the service
      // has ended, the task is dropped.
      runner->post([this, st, channel, reply = std::move(reply)] {
        channel->close();
        installing_ = false;
        reply(st.ok ? CommandResult(json::value(nullptr)) : command_error(st.message));
      });
    }).detach();
  }

  UpdaterSettings settings_;
  std::shared_ptr<Runner> runner_ = std::make_shared<Runner>();
  ResourceTable* resources_ = nullptr;
  CallbackSink callbacks_;
  std::map<std::uint32_t, std::weak_ptr<PendingUpdate>> pending_;  // main thread only
  bool installing_ = false;                                        // main thread only
};

}  // namespace

std::unique_ptr<Service> make_updater_service() { return std::make_unique<UpdaterService>(); }

}  // namespace uvo::shell
