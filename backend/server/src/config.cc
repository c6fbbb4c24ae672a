/*
 * Builds the server Config from the command line with CLI11, where each option can also be set
 * through a UVO_* environment variable. It then validates and normalises the values: it splits
 * --address into host and port, fills in and absolutizes the data folder, absolutizes the web
 * root, and appends trimmed extra CORS origins to two fixed ones. Modules register their own
 * options and subcommands before parsing, and a chosen subcommand is handed back through command.
 */
#include "config.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>

namespace uvo::backend {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Falls back from XDG_DATA_HOME to $HOME/.local/share, or to ./.local/share when HOME is empty or
// unset; HOME=/home/x gives /home/x/.local/share/uvo-studio.
std::string default_data_dir() {
  std::string xdg = env("XDG_DATA_HOME");
  if (xdg.empty()) {
    std::string home = env("HOME");
    xdg = (home.empty() ? std::string(".") : home) + "/.local/share";
  }
  return xdg + "/uvo-studio";
}

}  // namespace

Result<Config> parse_config(int argc, char** argv, int* exit_code, const ModuleOptions& add_module_options,
                            std::function<int(const Config&)>* command) {
  *exit_code = -1;
  Config config;
  std::string address = "127.0.0.1:8790";
  std::vector<std::string> origins;

  CommandLine cli;
  CLI::App& app = cli.app;
  app.add_option("--address", address, "HOST:PORT to listen on (port 0 picks a free port)")->envname("UVO_ADDRESS");
  app.add_option("--data-dir", config.data_dir, "folder for the database and files ($XDG_DATA_HOME/uvo-studio)")
      ->envname("UVO_DATA_DIR");
  app.add_option("--web-root", config.web_root, "folder served as the hosted web app")->envname("UVO_WEB_ROOT");
  app.add_option("--allowed-origin", origins, "extra CORS origin (repeatable; the variable: a comma-separated list)")
      ->envname("UVO_ALLOWED_ORIGINS")
      ->delimiter(',');
  app.add_option("--admin-email", config.admin_email, "the administrator's e-mail address")->envname("UVO_ADMIN_EMAIL");
  app.add_option("--log-level", config.log_level, "error, warn, info or debug")->envname("UVO_LOG_LEVEL");
  app.add_option("--console-url", config.console_url, "base address of the index console page")
      ->envname("UVO_CONSOLE_URL");
  app.add_option("--indexes", config.indexes_file, "composite index file (indexes.json)")->envname("UVO_INDEXES");
  app.add_flag("--insecure-allow-all", config.insecure_allow_all,
               "TESTS ONLY: allow every client operation without access rules");
  if (add_module_options) add_module_options(cli, config);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A mistaken operator command exits with 2 (--help still exits with 0).
    const bool users = argc > 1 && std::string(argv[1]) == "users";
    *exit_code = app.exit(e);
    // The override only applies when the first argument is users; every other parse error keeps
    // CLI11's own exit code.
    if (users && e.get_exit_code() != 0) *exit_code = 2;
    return error(Code::kInvalidArgument, e.what());
  }
  if (command) *command = cli.command;

  // Splitting at the last colon handles IPv6: "[::1]:8790" gives host "[::1]", and the brackets
  // are then stripped to "::1". A colon at position 0 means the host is empty.
  auto colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    return error(Code::kInvalidArgument, "--address must be HOST:PORT, got \"" + address + "\"");
  }
  config.host = address.substr(0, colon);
  if (config.host.size() > 2 && config.host.front() == '[' && config.host.back() == ']') {
    config.host = config.host.substr(1, config.host.size() - 2);
  }
  try {
    size_t used = 0;
    int port = std::stoi(address.substr(colon + 1), &used);
    // stoi stops at trailing junk, so used must cover the whole rest: "80x" parses 80 with used 2
    // of 3 and is rejected. Values outside 0 to 65535 are rejected as well.
    if (used != address.size() - colon - 1 || port < 0 || port > 65535) throw std::out_of_range("port");
    config.port = static_cast<unsigned short>(port);
  } catch (const std::exception&) {
    return error(Code::kInvalidArgument, "--address has a bad port: \"" + address + "\"");
  }
  if (config.data_dir.empty()) config.data_dir = default_data_dir();
  config.data_dir = std::filesystem::absolute(config.data_dir).lexically_normal().string();
  if (!config.web_root.empty()) {
    config.web_root = std::filesystem::absolute(config.web_root).lexically_normal().string();
  }
  config.allowed_origins = {"uvo://localhost", "http://localhost:9002"};
  for (auto& o : origins) {
    // Entries made only of spaces or tabs are dropped; all others are trimmed of both at each end.
    auto b = o.find_first_not_of(" \t");
    auto e = o.find_last_not_of(" \t");
    if (b != std::string::npos) config.allowed_origins.push_back(o.substr(b, e - b + 1));
  }
  return config;
}

}  // namespace uvo::backend
