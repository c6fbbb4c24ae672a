/*
 * Builds the program's shell from five services registered in a fixed order; the single-instance
 * and deep-link services share one hand-over bus, so a later copy's hand-over reaches both
 * main-window focusing and deep-link handling.
 */
#include "uvo/shell/services.h"

namespace uvo::shell {

ShellBuilder program_builder(const HandOver& launch) {
  auto hand_overs = std::make_shared<HandOverBus>();
  ShellBuilder builder;
  builder.service(make_single_instance_service(focus_main_window, hand_overs, launch))
      .service(make_updater_service())
      .service(make_process_service(launch.arguments))
      .service(make_opener_service(/*intercept_links=*/true))
      .service(make_deep_link_service(hand_overs, launch.arguments))
      .setup([](Application&) { return Status::success(); });
  return builder;
}

}  // namespace uvo::shell
