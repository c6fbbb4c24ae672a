/*
 * Two Mailer engines and their shared message renderer. render_mail builds an RFC 5322 plain-text
 * message with CRLF line ends. OutboxMailer writes that text to a new .eml file in a folder, while
 * SmtpMailer uploads it through libcurl's SMTP client. header_safe replaces CR and LF with spaces
 * in every header value and envelope address taken from the mail or the settings. The two make_
 * functions are the only way to obtain these engines.
 */
#include "uvo/auth/mailer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>

#include "uvo/auth/crypto.h"

namespace uvo::auth {

using backend::Status;
namespace {

// Header values must not carry line breaks (header injection).
std::string header_safe(std::string v) {
  for (auto& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

// Formats the current UTC time; gmtime_r avoids a shared static buffer, and the fixed +0000 zone
// matches it.
std::string rfc5322_date() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

class OutboxMailer : public Mailer {
 public:
  OutboxMailer(std::filesystem::path dir, LogFn log) : dir_(std::move(dir)), log_(std::move(log)) {}
  Status send(const Mail& mail) override {
    std::error_code ec;
    // A failure to create the folder is ignored here; it surfaces as the open error below.
    std::filesystem::create_directories(dir_, ec);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // The name is milliseconds since the epoch plus a random id, so files sort by creation time.
    // O_EXCL below turns a name collision into an error instead of an overwrite.
    auto file = dir_ / (std::to_string(ms) + "-" + random_id(8) + ".eml");
    std::string text = render_mail(mail, "Uvo Studio <no-reply@uvo.local>");
    // Mode 0600 leaves the mail readable only by the server's user.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return backend::error(backend::Code::kInternal, "cannot write the outbox file " + file.string());
    // A short write counts as failure; the descriptor is closed in both cases before the result is
    // reported.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok) return backend::error(backend::Code::kInternal, "cannot write the outbox file " + file.string());
    if (log_) log_("mail to " + header_safe(mail.to) + " written to " + file.string());
    return Status::Ok();
  }

 private:
  std::filesystem::path dir_;
  LogFn log_;
};

struct Upload {
  std::string data;
  size_t pos = 0;
};

// libcurl calls this repeatedly for upload data. Each call copies at most size * n bytes from pos
// onward, and the call that returns 0 once everything has been handed over ends the upload.
size_t read_cb(char* buf, size_t size, size_t n, void* user) {
  auto* u = static_cast<Upload*>(user);
  size_t len = std::min(size * n, u->data.size() - u->pos);
  std::memcpy(buf, u->data.data() + u->pos, len);
  u->pos += len;
  return len;
}

class SmtpMailer : public Mailer {
 public:
  SmtpMailer(SmtpSettings s, LogFn log) : s_(std::move(s)), log_(std::move(log)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }
  Status send(const Mail& mail) override {
    CURL* curl = curl_easy_init();
    if (!curl) return backend::error(backend::Code::kInternal, "cannot start the mail client");
    // up lives on this stack frame and curl_easy_perform runs synchronously, so the pointer
    // read_cb receives stays valid throughout.
    Upload up{render_mail(mail, s_.from)};
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + header_safe(mail.to) + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_URL, s_.url.c_str());
    // CURLUSESSL_ALL makes the transfer fail unless TLS is in use, instead of falling back to
    // plain text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // Credentials are set only when a username is configured.
    if (!s_.username.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, s_.username.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, s_.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + header_safe(s_.from) + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_cb);
    curl_easy_setopt(curl, CURLOPT_READDATA, &up);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // NOSIGNAL stops libcurl from using signals for its time-outs, which matters when mail is sent
    // from several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    // The curl error text goes only to the log; the caller gets a generic kUnavailable message.
    if (rc != CURLE_OK) {
      if (log_) log_(std::string("SMTP delivery failed: ") + curl_easy_strerror(rc));
      return backend::error(backend::Code::kUnavailable, "The mail could not be sent. Please try again later.",
                            "internal");
    }
    if (log_) log_("mail sent to " + header_safe(mail.to) + " through SMTP");
    return Status::Ok();
  }

 private:
  SmtpSettings s_;
  LogFn log_;
};

}  // namespace

std::string render_mail(const Mail& mail, const std::string& from) {
  std::string out;
  out += "Date: " + rfc5322_date() + "\r\n";
  out += "From: " + header_safe(from) + "\r\n";
  out += "To: <" + header_safe(mail.to) + ">\r\n";
  out += "Subject: " + header_safe(mail.subject) + "\r\n";
  out += "Message-ID: <" + random_id(24) + "@uvo.local>\r\n";
  out += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  // Normalise line ends and dot-stuff lines that begin with a period.
  std::string line;
  // The loop runs one step past the end, so the last line is flushed even without a trailing
  // newline. Example: body "a\r\n.b" yields "a\r\n..b\r\n", and a body ending in \n adds one empty
  // final line.
  for (size_t i = 0; i <= mail.body.size(); ++i) {
    if (i == mail.body.size() || mail.body[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Dot-stuffing: a line starting with a period gets a second one, so SMTP does not read a
      // lone "." as the end of the message.
      if (!line.empty() && line[0] == '.') line.insert(line.begin(), '.');
      out += line + "\r\n";
      line.clear();
    } else {
      line += mail.body[i];
    }
  }
  return out;
}

std::unique_ptr<Mailer> make_outbox_mailer(std::filesystem::path dir, LogFn log) {
  return std::make_unique<OutboxMailer>(std::move(dir), std::move(log));
}

std::unique_ptr<Mailer> make_smtp_mailer(SmtpSettings settings, LogFn log) {
  return std::make_unique<SmtpMailer>(std::move(settings), std::move(log));
}

}  // namespace uvo::auth
