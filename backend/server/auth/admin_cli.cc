// `uvo-backend users ...`: the operator's account commands, run against the data folder directly.
#include <ctime>
#include <iostream>
#include <cstdlib>
#include <string>
#include <vector>

#include "uvo/auth/module.h"

namespace uvo::auth {
namespace {

std::string iso_time(int64_t t) {
  if (t == 0) return "-";
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

int usage() {
  std::cerr << "usage: uvo-backend users list\n"
               "       uvo-backend users disable <email>\n"
               "       uvo-backend users enable <email>\n"
               "       uvo-backend users verify <email>     (marks the address as verified)\n"
               "       uvo-backend users set-password <email>   (the password is read from standard input)\n";
  return 2;
}

}  // namespace

int users_main(int argc, const char* const* argv) {
  std::vector<const char*> rest;
  std::string data_dir;
  if (const char* env = std::getenv("UVO_DATA_DIR"); env && *env) data_dir = env;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data-dir" && i + 1 < argc) {
      data_dir = argv[++i];
    } else if (a.rfind("--data-dir=", 0) == 0) {
      data_dir = a.substr(11);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (data_dir.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    data_dir = (xdg && *xdg ? std::string(xdg) : std::string(home && *home ? home : ".") + "/.local/share") +
               "/uvo-studio";
  }
  return run_users_command(data_dir, static_cast<int>(rest.size()), rest.data());
}

int run_users_command(const std::string& data_dir, int argc, const char* const* argv) {
  if (argc < 1) return usage();
  std::string cmd = argv[0];
  auto opened = open_auth_module(data_dir, settings_from_env(), {}, [] { return std::string(); });
  if (!opened.ok()) {
    std::cerr << "uvo-backend: " << opened.error().message << "\n";
    return 1;
  }
  AuthService& svc = *opened.value()->service;
  if (cmd == "list" && argc == 1) {
    std::cout << "uid\temail\tname\tstatus\tcreated\tlast sign-in\n";
    for (const auto& a : svc.list_accounts()) {
      std::cout << a.uid << '\t' << (a.email.empty() ? "-" : a.email) << '\t'
                << (a.display_name.empty() ? "-" : a.display_name) << '\t' << (a.disabled ? "disabled" : "enabled")
                << '\t' << iso_time(a.created_at) << '\t' << iso_time(a.last_sign_in_at) << '\n';
    }
    return 0;
  }
  if ((cmd == "disable" || cmd == "enable") && argc == 2) {
    auto r = svc.set_disabled(argv[1], cmd == "disable");
    if (!r.ok()) {
      std::cerr << "uvo-backend: " << r.error().message << "\n";
      return 1;
    }
    std::cout << argv[1] << ": " << cmd << "d\n";
    return 0;
  }
  if (cmd == "verify" && argc == 2) {
    auto r = svc.set_email_verified(argv[1]);
    if (!r.ok()) {
      std::cerr << "uvo-backend: " << r.error().message << "\n";
      return 1;
    }
    std::cout << argv[1] << ": verified\n";
    return 0;
  }
  if (cmd == "set-password" && argc == 2) {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    auto r = svc.set_password(argv[1], password);
    if (!r.ok()) {
      std::cerr << "uvo-backend: " << r.error().message << "\n";
      return 1;
    }
    std::cout << argv[1] << ": password set\n";
    return 0;
  }
  return usage();
}

}  // namespace uvo::auth
