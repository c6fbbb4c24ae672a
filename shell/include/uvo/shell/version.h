#pragma once
// Versions compiled into the shell.

namespace uvo::shell {

// The version of the window shell framework itself (not the product's version).
inline constexpr const char* kShellFrameworkVersion = "1.0.0";

}  // namespace uvo::shell
