// The program's start-up sequence.
#include <cstdio>

#include "uvo/shell/services.h"
#include "uvo/shell/shell.h"

namespace uvo::shell {

// Returns the application's own exit code from run, or 101 when the context, the native platform
// or the application cannot be made, after printing the error to stderr.
int run_shell(const ContextFactory& factory, const HandOver& launch) {
  ShellBuilder builder = program_builder(launch);

  auto context = build_context_on_thread(factory);
  if (!context.ok()) {
    std::fprintf(stderr, "the generated context panicked during creation: %s\n", context.error_message().c_str());
    return 101;
  }
  // The platform reads the context's assets here, before the context is moved into build, so this
  // step has to come first.
  auto platform = make_native_platform(context.value().assets, "uvo-studio");
  if (!platform.ok()) {
    std::fprintf(stderr, "error while running application: %s\n", platform.error_message().c_str());
    return 101;
  }
  auto app = builder.build(std::move(context.value()), std::move(platform.value()));
  if (!app.ok()) {
    std::fprintf(stderr, "error while running application: %s\n", app.error_message().c_str());
    return 101;
  }
  return app.value()->run();
}

}  // namespace uvo::shell
