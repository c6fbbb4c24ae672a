#pragma once
// Reads the server's settings from the command line and the environment.
#include <functional>
#include <string>
#include <vector>

#include "uvo/backend/options.h"
#include "uvo/backend/services.h"

namespace uvo::backend {

// Declares the modules' flags and subcommands (generated: every module's add_<name>_options).
using ModuleOptions = std::function<void(CommandLine& cli, Config& config)>;

// Parses argv (flags win over UVO_* environment variables), the modules' flags included. Returns an
// error for bad values; `exit_code` >= 0 means the program should exit with it (e.g. after --help).
// When a subcommand was given (`users list`), `command` receives what to run instead of the server.
Result<Config> parse_config(int argc, char** argv, int* exit_code, const ModuleOptions& add_module_options = {},
                            std::function<int(const Config&)>* command = nullptr);

}  // namespace uvo::backend
