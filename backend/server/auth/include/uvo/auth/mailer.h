#pragma once
// Outgoing mail: through SMTP when configured, else written to the data folder's outbox.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "uvo/backend/status.h"

namespace uvo::auth {

// One plain-text message.
struct Mail {
  std::string to;
  std::string subject;
  std::string body;
  std::string link;  // the action link inside the body, logged by the outbox
};

// Where log lines go (the server's logger).
using LogFn = std::function<void(const std::string&)>;

class Mailer {
 public:
  virtual ~Mailer() = default;
  // Sends or stores `mail`.
  virtual backend::Status send(const Mail& mail) = 0;
};

// Writes each message as an RFC 5322 file `<dir>/<time>-<id>.eml` (mode 0600) and logs its link.
std::unique_ptr<Mailer> make_outbox_mailer(std::filesystem::path dir, LogFn log);

// SMTP settings; `url` like "smtps://mail.example.com:465" or "smtp://host:587" (STARTTLS required then).
struct SmtpSettings {
  std::string url;
  std::string username;
  std::string password;
  std::string from;
};

// Sends through SMTP with libcurl.
std::unique_ptr<Mailer> make_smtp_mailer(SmtpSettings settings, LogFn log);

// The message as RFC 5322 text (headers, blank line, body), shared by both mailers.
std::string render_mail(const Mail& mail, const std::string& from);

}  // namespace uvo::auth
