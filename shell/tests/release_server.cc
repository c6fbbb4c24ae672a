/*
 * Serves canned HTTP answers per request path on a loopback port, counts requests per path, and
 * can shape a response: split into delayed pieces, sent chunked, or cut off halfway through its
 * declared length. The constructor binds an ephemeral port and starts one thread running serve(),
 * which accepts one connection at a time and passes it to answer(). set() and hits() run on the
 * test's thread and share answers_ and hits_ with answer() under mu_. The destructor sets
 * stopping_ and shuts the listener down so the thread leaves its loop before it is joined.
 */
#include "release_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace uvo::test {
namespace {

// MSG_NOSIGNAL makes a client that hung up produce an error instead of a SIGPIPE; an error or
// zero-byte send abandons the rest without notice.
void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reason phrases only for the codes known here; any other code gets the generic "Status".
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

ReleaseServer::ReleaseServer() {
  // Port 0 lets the kernel pick; the port is read back into port_ before the thread starts, so
  // url() is valid as soon as construction ends.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0) {
    throw std::runtime_error("release server: cannot listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, once listener_ and port_ are set, because serve() reads listener_.
  thread_ = std::thread([this] { serve(); });
}

ReleaseServer::~ReleaseServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

void ReleaseServer::set(const std::string& path, Answer answer) {
  std::lock_guard lock(mu_);
  answers_[path] = std::move(answer);
}

std::string ReleaseServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int ReleaseServer::hits(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

// The 200 ms poll timeout lets the loop recheck stopping_, so the destructor's join waits about
// that long plus any answer in progress; connections are handled strictly one after another.
void ReleaseServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    answer(fd);
    ::close(fd);
  }
}

void ReleaseServer::answer(int fd) {
  std::string request;
  char buf[4096];
  // Reads until the blank line that ends the headers, up to 64 KiB; any request body is ignored,
  // and a client silent for 5 s is dropped unanswered.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<std::size_t>(n));
  }
  // The path is the text between the first two spaces of the request line, e.g. "GET /latest.json
  // HTTP/1.1" gives "/latest.json", query included.
  std::size_t first_space = request.find(' ');
  std::size_t second_space = request.find(' ', first_space + 1);
  std::string path = request.substr(first_space + 1, second_space - first_space - 1);
  Answer a;
  {
    std::lock_guard lock(mu_);
    // Every request is counted, including those answered 404.
    ++hits_[path];
    auto it = answers_.find(path);
    if (it == answers_.end()) {
      a.status = 404;
      a.body = "not found";
    } else {
      a = it->second;
    }
  }
  std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) + "\r\n";
  head += "Content-Type: " + a.content_type + "\r\nConnection: close\r\n";
  // A 204 has no body, so the header block ends here.
  if (a.status == 204) {
    write_all(fd, head + "\r\n");
    return;
  }
  // Body length over pieces, rounded up and at least 1: 10 bytes in 3 pieces gives 4, sent as 4, 4
  // and 2; pieces below 1 count as 1.
  const std::size_t piece = std::max<std::size_t>(1, (a.body.size() + a.pieces - 1) / std::max(1, a.pieces));
  if (a.framing == Framing::kChunked) {
    write_all(fd, head + "Transfer-Encoding: chunked\r\n\r\n");
    for (std::size_t at = 0; at < a.body.size(); at += piece) {
      std::string_view part = std::string_view(a.body).substr(at, piece);
      char size[32];
      // Each chunk is its size in hex, CRLF, the data, CRLF, followed by the delay; the zero-size
      // chunk ends the body.
      std::snprintf(size, sizeof size, "%zx\r\n", part.size());
      write_all(fd, std::string(size) + std::string(part) + "\r\n");
      ::usleep(static_cast<useconds_t>(a.piece_delay_ms) * 1000);
    }
    write_all(fd, "0\r\n\r\n");
    return;
  }
  write_all(fd, head + "Content-Length: " + std::to_string(a.body.size()) + "\r\n\r\n");
  // kCutHalfWay still declares the full Content-Length but sends only the first half, rounded
  // down, before the close: 9 bytes declared, 4 sent.
  std::size_t end = a.framing == Framing::kCutHalfWay ? a.body.size() / 2 : a.body.size();
  for (std::size_t at = 0; at < end; at += piece) {
    write_all(fd, std::string_view(a.body).substr(at, std::min(piece, end - at)));
    ::usleep(static_cast<useconds_t>(a.piece_delay_ms) * 1000);
  }
}

}  // namespace uvo::test
