// The program's entry: assembles and runs the shell with the compiled-in context.
#include <cstdlib>

#include "uvo/shell/app_context.h"
#include "uvo/shell/shell.h"
#include "uvo/shell/single_instance.h"

namespace app_lib {

// Runs the desktop program started with the command line `argv`; returns only by ending the process.
[[noreturn]] void run(int argc, const char* const* argv) {
  std::exit(uvo::shell::run_shell(uvo::shell::make_generated_context, uvo::shell::own_hand_over(argc, argv)));
}

}  // namespace app_lib
