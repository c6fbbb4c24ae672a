// uvo-backend: accounts, the document database with live queries, files and server functions.
#include <iostream>
#include <string>

#include "config.h"
#include "server.h"
#include "uvo/postgres/store_engine.h"

namespace uvo::backend {
Status register_modules(Services& services);
void add_module_options(CommandLine& cli, Config& config);
}  // namespace uvo::backend

#ifndef UVO_DEFAULT_INDEXES
#define UVO_DEFAULT_INDEXES ""
#endif

int main(int argc, char** argv) {
  using namespace uvo::backend;
  int exit_code = -1;
  std::function<int(const Config&)> command;
  auto config = parse_config(argc, argv, &exit_code, add_module_options, &command);
  if (exit_code >= 0) return exit_code;
  if (!config.ok()) {
    std::cerr << "uvo-backend: " << config.status().message << "\n";
    return 2;
  }
  // A subcommand such as `uvo-backend users list` runs instead of the server.
  if (command) return command(config.value());
  if (config->indexes_file.empty()) config->indexes_file = UVO_DEFAULT_INDEXES;
  if (config->insecure_allow_all) {
    std::cerr << "uvo-backend: WARNING: --insecure-allow-all is on; every client may read and write everything.\n";
  }
  Server server(config.value());
  auto port = server.start(register_modules, uvo::postgres::open_store);
  if (!port.ok()) {
    std::cerr << "uvo-backend: " << port.status().message << "\n";
    return 1;
  }
  std::cout << "uvo-backend listening on http://" << server.config().host << ":" << port.value() << std::endl;
  server.run();
  return 0;
}
