// uvo-backend: accounts, the document database with live queries, files and server functions.
#include <iostream>
#include <string>

#include "config.h"
#include "server.h"

namespace uvo::backend {
void register_modules(Services& services);
}

#ifdef UVO_HAVE_AUTH_MODULE
namespace uvo::auth {
int users_main(int argc, const char* const* argv);
}
#endif

#ifndef UVO_DEFAULT_INDEXES
#define UVO_DEFAULT_INDEXES ""
#endif

int main(int argc, char** argv) {
  using namespace uvo::backend;
#ifdef UVO_HAVE_AUTH_MODULE
  // `uvo-backend users ...`: the operator's account commands (auth module).
  if (argc > 1 && std::string(argv[1]) == "users") return uvo::auth::users_main(argc - 1, argv + 1);
#endif
  int exit_code = -1;
  auto config = parse_config(argc, argv, &exit_code);
  if (exit_code >= 0) return exit_code;
  if (!config.ok()) {
    std::cerr << "uvo-backend: " << config.status().message << "\n";
    return 2;
  }
  if (config->indexes_file.empty()) config->indexes_file = UVO_DEFAULT_INDEXES;
  if (config->insecure_allow_all) {
    std::cerr << "uvo-backend: WARNING: --insecure-allow-all is on; every client may read and write everything.\n";
  }
  Server server(config.value());
  auto port = server.start(register_modules);
  if (!port.ok()) {
    std::cerr << "uvo-backend: " << port.status().message << "\n";
    return 1;
  }
  std::cout << "uvo-backend listening on http://" << server.config().host << ":" << port.value() << std::endl;
  server.run();
  return 0;
}
