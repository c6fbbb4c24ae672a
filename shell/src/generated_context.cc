// The compiled-in application context of this program.
#include "build_config.h"
#include "uvo/shell/app_context.h"

extern const char kWindowIcon[];
extern const unsigned long kWindowIconSize;

namespace uvo::shell {

// Fills the context from the build's macros and checks it; problems come back as Result errors, so
// the caller decides how to stop.
Result<AppContext> make_generated_context() {
  AppContext ctx;
  ctx.config.product_name = "Uvo Studio";
  ctx.config.version = UVO_APP_VERSION;
  ctx.config.identifier = UVO_BUNDLE_IDENTIFIER;
  ctx.config.windows = {WindowConfig{}};
  ctx.config.deep_link_schemes = {"redovivid"};
  ctx.config.updater_endpoints = {std::string("https://") + UVO_RELEASE_HOST +
                                  "/storage/v1/object/public/releases/redovivid/latest.json"};
  ctx.config.updater_pubkey = UVO_UPDATER_PUBKEY;
  ctx.config.dev_url = UVO_DEV_URL;
  ctx.package_name = ctx.config.product_name;
  ctx.package_version = ctx.config.version;
  ctx.assets = &embedded_assets();
  // dev_url doubles as the extra origin; app_default adds none when it is empty.
  ctx.permissions = PermissionSet::app_default(ctx.config.dev_url);
  // Views the icon bytes linked into the binary; nothing is copied, and the bytes last as long as
  // the program.
  ctx.default_window_icon = std::string_view(kWindowIcon, kWindowIconSize);

  // The embedded UI must have a start page only when no dev_url is configured.
  if (ctx.config.dev_url.empty() && ctx.assets->find_exact("/index.html") == nullptr) {
    return Result<AppContext>::error("the embedded web UI has no /index.html");
  }
  if (ctx.config.identifier.empty()) return Result<AppContext>::error("the bundle identifier is empty");
  return ctx;
}

}  // namespace uvo::shell
