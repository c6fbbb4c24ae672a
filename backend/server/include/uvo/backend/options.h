#pragma once
// Declaring the server's flags: every setting is one command-line flag with one environment variable
// (the flag wins), listed by `uvo-backend --help`. Each module declares its own in its options.cc:
//   namespace uvo::backend { void add_<name>_options(CommandLine& cli, Config& config); }
// which the build calls for every module folder that has that file.
#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "uvo/backend/services.h"

namespace uvo::backend {

// Declares the module setting `env_name` (read back with config.setting(env_name)) as the flag `flag`.
inline CLI::Option* add_setting(CLI::App& app, Config& config, const std::string& flag, const std::string& env_name,
                                const std::string& help) {
  return app.add_option(flag, config.settings[env_name], help)->envname(env_name);
}

// The whole command line of uvo-backend: the server's own flags, the modules' flags and subcommands.
struct CommandLine {
  CLI::App app{"uvo-backend: accounts, documents with live queries, files and server functions"};
  // Set by a subcommand (e.g. `users list`): runs instead of the server and gives the exit status.
  std::function<int(const Config&)> command;
};

}  // namespace uvo::backend
