#pragma once
// Reads the server's settings from the command line and the environment.
#include <string>
#include <vector>

#include "uvo/backend/services.h"

namespace uvo::backend {

// Parses argv (flags win over UVO_* environment variables). Returns an error for bad values;
// `exit_code` >= 0 means the program should exit with it (e.g. after --help).
Result<Config> parse_config(int argc, char** argv, int* exit_code);

}  // namespace uvo::backend
