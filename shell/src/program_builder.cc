#include "uvo/shell/services.h"

namespace uvo::shell {

ShellBuilder program_builder() {
  ShellBuilder builder;
  builder.service(make_single_instance_service())
      .service(make_updater_service())
      .service(make_process_service())
      .service(make_opener_service(/*intercept_links=*/true))
      .service(make_deep_link_service())
      .setup([](Application&) { return Status::success(); });
  return builder;
}

}  // namespace uvo::shell
