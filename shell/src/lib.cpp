// The program's entry: assembles and runs the shell with the compiled-in context.
#include <cstdlib>

#include "uvo/shell/app_context.h"
#include "uvo/shell/shell.h"

namespace app_lib {

// Runs the desktop program; returns only by ending the process.
[[noreturn]] void run() { std::exit(uvo::shell::run_shell(uvo::shell::make_generated_context)); }

}  // namespace app_lib
