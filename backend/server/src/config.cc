#include "config.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace uvo::backend {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string default_data_dir() {
  std::string xdg = env("XDG_DATA_HOME");
  if (xdg.empty()) {
    std::string home = env("HOME");
    xdg = (home.empty() ? std::string(".") : home) + "/.local/share";
  }
  return xdg + "/uvo-studio";
}

std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    auto b = item.find_first_not_of(" \t");
    auto e = item.find_last_not_of(" \t");
    if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
  }
  return out;
}

}  // namespace

Result<Config> parse_config(int argc, char** argv, int* exit_code) {
  *exit_code = -1;
  Config config;
  std::string address = env("UVO_ADDRESS");
  if (address.empty()) address = "127.0.0.1:8790";
  config.data_dir = env("UVO_DATA_DIR");
  config.web_root = env("UVO_WEB_ROOT");
  config.admin_email = env("UVO_ADMIN_EMAIL");
  if (auto level = env("UVO_LOG_LEVEL"); !level.empty()) config.log_level = level;
  config.console_url = env("UVO_CONSOLE_URL");
  config.indexes_file = env("UVO_INDEXES");
  std::vector<std::string> origins = split_commas(env("UVO_ALLOWED_ORIGINS"));

  CLI::App app{"uvo-backend: accounts, documents with live queries, files and server functions"};
  app.add_option("--address", address, "HOST:PORT to listen on (port 0 picks a free port)");
  app.add_option("--data-dir", config.data_dir, "folder for the database and files");
  app.add_option("--web-root", config.web_root, "folder served as the hosted web app");
  app.add_option("--allowed-origin", origins, "extra CORS origin (repeatable)");
  app.add_option("--admin-email", config.admin_email, "the administrator's e-mail address");
  app.add_option("--log-level", config.log_level, "error, warn, info or debug");
  app.add_option("--console-url", config.console_url, "base address of the index console page");
  app.add_option("--indexes", config.indexes_file, "composite index file (indexes.json)");
  app.add_flag("--insecure-allow-all", config.insecure_allow_all,
               "TESTS ONLY: allow every client operation without access rules");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    *exit_code = app.exit(e);
    return error(Code::kInvalidArgument, e.what());
  }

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
  for (auto& o : origins) config.allowed_origins.push_back(o);
  return config;
}

}  // namespace uvo::backend
