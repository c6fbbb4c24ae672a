// `uvo-backend users ...`: the operator's account commands, run against the data folder directly.
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "uvo/auth/module.h"

namespace uvo::auth {
namespace {

// Formats Unix seconds as a UTC ISO 8601 string, e.g. 86400 gives "1970-01-02T00:00:00Z"; zero
// marks a time never set, such as an account that has not signed in yet, and prints as "-".
std::string iso_time(int64_t t) {
  if (t == 0) return "-";
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

// Opens the auth module on the data folder, then dispatches on command; returns 0 on success, 1
// when opening or the action fails, and 2 for an unknown command. The list command ignores email.
int run_users_command(const backend::Config& config, const std::string& command, const std::string& email) {
  auto opened = open_auth_module(config.data_dir, settings_from(config), {}, [] { return std::string(); });
  if (!opened.ok()) {
    std::cerr << "uvo-backend: " << opened.status().message << "\n";
    return 1;
  }
  AuthService& svc = *opened.value()->service;
  if (command == "list") {
    // Tab-separated table; an empty email or display name prints as "-" so every row keeps six
    // columns.
    std::cout << "uid\temail\tname\tstatus\tcreated\tlast sign-in\n";
    for (const auto& a : svc.list_accounts()) {
      std::cout << a.uid << '\t' << (a.email.empty() ? "-" : a.email) << '\t'
                << (a.display_name.empty() ? "-" : a.display_name) << '\t' << (a.disabled ? "disabled" : "enabled")
                << '\t' << iso_time(a.created_at) << '\t' << iso_time(a.last_sign_in_at) << '\n';
    }
    return 0;
  }
  if (command == "disable" || command == "enable") {
    auto r = svc.set_disabled(email, command == "disable");
    if (!r.ok()) {
      std::cerr << "uvo-backend: " << r.message << "\n";
      return 1;
    }
    // Appending "d" turns the command into "disabled" or "enabled".
    std::cout << email << ": " << command << "d\n";
    return 0;
  }
  if (command == "verify") {
    auto r = svc.set_email_verified(email);
    if (!r.ok()) {
      std::cerr << "uvo-backend: " << r.message << "\n";
      return 1;
    }
    std::cout << email << ": verified\n";
    return 0;
  }
  if (command == "set-password") {
    std::string password;
    // The password is read as one line from standard input rather than taken as an argument; a
    // trailing carriage return from CRLF input is dropped so it does not become part of the
    // password.
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    auto r = svc.set_password(email, password);
    if (!r.ok()) {
      std::cerr << "uvo-backend: " << r.message << "\n";
      return 1;
    }
    std::cout << email << ": password set\n";
    return 0;
  }
  std::cerr << "uvo-backend: unknown users command \"" << command << "\"\n";
  return 2;
}

}  // namespace uvo::auth
