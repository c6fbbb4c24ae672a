// The server functions' flags, each with its environment variable.
#include "uvo/backend/options.h"

namespace uvo::backend {

// Registers each setting as a flag paired with an environment variable; settings_from later reads
// the values back by the variable's name, so the names given here must match the ones used there.
void add_functions_options(CommandLine& cli, Config& config) {
  CLI::App& app = cli.app;
  add_setting(app, config, "--lyrics-provider", "UVO_LYRICS_PROVIDER",
              "LRCLIB-style base address of the lyrics service");
  // The numbers in the help text are only shown to the user; the actual fallbacks are the Settings
  // defaults that settings_from keeps.
  add_setting(app, config, "--lyrics-timeout-ms", "UVO_LYRICS_TIMEOUT_MS", "time-out of one lyrics request (10000)");
  add_setting(app, config, "--insights-model-url", "UVO_INSIGHTS_MODEL_URL",
              "OpenAI-compatible chat completions address that phrases progress insights");
  add_setting(app, config, "--insights-model", "UVO_INSIGHTS_MODEL", "model name sent to that address");
  add_setting(app, config, "--insights-api-key", "UVO_INSIGHTS_API_KEY",
              "bearer key of that address (better the variable: a command line is visible to other users)");
  add_setting(app, config, "--insights-timeout-ms", "UVO_INSIGHTS_TIMEOUT_MS", "time-out of one model request (30000)");
}

}  // namespace uvo::backend
