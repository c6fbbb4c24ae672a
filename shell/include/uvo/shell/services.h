#pragma once
// The five native services, in the order the program registers them.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/shell/shell.h"
#include "uvo/shell/single_instance.h"

namespace uvo::shell {

// "single-instance": keeps the program to one running copy. The first copy listens on the rendezvous
// socket of the bundle identifier (in rendezvous_directory()) and, for each later copy's hand-over, calls
// `handler` and publishes it on `bus`; a later copy hands over and ends with status 0 before any window
// exists. `launch` is what this copy hands over (its working directory and command line). When the socket can
// neither be reached nor served, the copy runs without the service.
std::unique_ptr<Service> make_single_instance_service(SingleInstanceHandler handler, std::shared_ptr<HandOverBus> bus,
                                                      HandOver launch);
// "updater": update check, download and install from the configured endpoint.
std::unique_ptr<Service> make_updater_service();
// "process": exit and restart; a restart runs `launch_arguments` (this copy's command line) again, without
// the addresses of the program's schemes.
std::unique_ptr<Service> make_process_service(std::vector<std::string> launch_arguments);
// "opener": opens addresses with the system's default handler; with `intercept_links` on, clicks on
// outward links in trusted pages are sent to it instead of the web view.
std::unique_ptr<Service> make_opener_service(bool intercept_links);
// "deep-link": addresses of the program's own schemes handed over by the system: taken from this copy's
// command line `launch_arguments` at start and from every hand-over on `bus`; each list from a hand-over is
// emitted as "deep-link://new-url" to every window, then kept as the current deep link
// ("plugin:deep-link|get_current").
std::unique_ptr<Service> make_deep_link_service(std::shared_ptr<HandOverBus> bus,
                                                std::vector<std::string> launch_arguments);

// True when "plugin:opener|open_url" may open `url`: it matches "mailto:*", "tel:*", "http://*" or
// "https://*" (the opener's default scope).
bool opener_scope_allows(std::string_view url);

// The current deep link: the addresses of the latest request to open addresses, guarded by a lock.
class DeepLinkState {
 public:
  // Replaces the current list.
  void set(std::vector<std::string> urls);
  // The current list, or nothing before the first request.
  std::optional<std::vector<std::string>> get() const;

 private:
  mutable std::mutex mu_;
  std::optional<std::vector<std::string>> urls_;
};

}  // namespace uvo::shell

namespace uvo::shell {

// The program's builder for the copy started as `launch`: the single-instance, updater, process, opener
// (link interception on) and deep-link services in that order, and a setup hook that does nothing and succeeds.
ShellBuilder program_builder(const HandOver& launch);

}  // namespace uvo::shell
