// The accounts module's flags (each with its environment variable) and `uvo-backend users ...`.
#include "uvo/backend/options.h"
#include "uvo/auth/module.h"
#include "uvo/auth/pg_signing_key.h"

namespace uvo::backend {

// Registers the accounts settings on the top-level app, each readable from a flag or its
// environment variable, plus the users command tree.
void add_auth_options(CommandLine& cli, Config& config) {
  CLI::App& app = cli.app;
  add_setting(app, config, "--project-id", "UVO_PROJECT_ID", "audience of ID tokens (default uvo-studio-local)");
  add_setting(app, config, "--public-url", "UVO_PUBLIC_URL", "base address of the links in mails (password reset)");
  add_setting(app, config, "--google-client-id", "UVO_GOOGLE_CLIENT_ID",
              "Google sign-in client id (without it the development identity provider signs in)");
  add_setting(app, config, "--apple-client-id", "UVO_APPLE_CLIENT_ID",
              "Apple sign-in client id (without it the development identity provider signs in)");
  add_setting(app, config, "--dev-idp", "UVO_DEV_IDP",
              "development identity provider: auto (loopback clients only), on or off");
  add_setting(app, config, "--reveal-unknown-accounts", "UVO_REVEAL_UNKNOWN_ACCOUNTS",
              "1: sign-in and reset say whether an address has an account");
  add_setting(app, config, "--signup-limit", "UVO_SIGNUP_LIMIT", "sign-ups from one address in ten minutes (30)");
  add_setting(app, config, "--smtp-url", "UVO_SMTP_URL",
              "SMTP server for mail (without it mail goes to <data>/outbox/)");
  add_setting(app, config, "--smtp-username", "UVO_SMTP_USERNAME", "SMTP user name");
  add_setting(app, config, "--smtp-password", "UVO_SMTP_PASSWORD",
              "SMTP password (better the variable: a command line is visible to other users)");
  add_setting(app, config, "--key-secret", uvo::auth::kKeySecretSetting,
              "with --database: the secret (32+ characters, the same on every node) that seals the signing keys "
              "kept in the database (better the variable)");
  add_setting(app, config, "--smtp-from", "UVO_SMTP_FROM", "sender address of mails (no-reply@uvo.local)");

  CLI::App* users = app.add_subcommand("users", "the operator's account commands on the data folder");
  users->fallthrough();  // the server's flags (--data-dir) may follow the command
  // Exactly one of the commands below must follow users.
  users->require_subcommand(1);
  struct Command {
    const char* name;
    const char* help;
    bool takes_email;
  };
  // takes_email decides whether the command gets a required positional email argument.
  static const Command kCommands[] = {
      {"list", "lists the accounts", false},
      {"disable", "disables the account of <email>", true},
      {"enable", "enables the account of <email>", true},
      {"verify", "marks the address <email> as verified", true},
      {"set-password", "sets the password of <email> (read from standard input)", true},
  };
  // One string is shared by every subcommand's email option. Shared ownership keeps it alive after
  // this function returns, since parsing writes into it and the deferred command reads it later.
  auto email = std::make_shared<std::string>();
  for (const auto& c : kCommands) {
    CLI::App* sub = users->add_subcommand(c.name, c.help);
    // Lets the server's flags also follow the chosen subcommand.
    sub->fallthrough();
    if (c.takes_email) sub->add_option("email", *email, "the account's e-mail address")->required();
    // Runs when its subcommand is parsed and only records cli.command. The command itself runs
    // later with the finished Config and reads *email at that time.
    sub->callback([&cli, name = std::string(c.name), email] {
      cli.command = [name, email](const Config& config) { return uvo::auth::run_users_command(config, name, *email); };
    });
  }
}

}  // namespace uvo::backend
