#pragma once
// A release server on 127.0.0.1 for updater tests: fixed answers by path, served from its own thread.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace uvo::test {

class ReleaseServer {
 public:
  // How a body is sent.
  enum class Framing {
    kContentLength,  // Content-Length, body in several writes
    kChunked,        // Transfer-Encoding: chunked (no length known in advance)
    kCutHalfWay,     // Content-Length of the whole body, then the connection closes after half of it
  };
  struct Answer {
    int status = 200;
    std::string body;
    Framing framing = Framing::kContentLength;
    std::string content_type = "application/octet-stream";
    int pieces = 8;          // the body goes out in this many writes
    int piece_delay_ms = 2;  // pause after each write
  };

  // Listens on a free port of 127.0.0.1.
  ReleaseServer();
  ~ReleaseServer();
  ReleaseServer(const ReleaseServer&) = delete;
  ReleaseServer& operator=(const ReleaseServer&) = delete;

  // Answers GET `path` with `answer` from now on (404 for paths without one).
  void set(const std::string& path, Answer answer);
  // "http://127.0.0.1:<port>" + path.
  std::string url(const std::string& path) const;
  // Requests received for `path`.
  int hits(const std::string& path) const;

 private:
  void serve();
  void answer(int fd);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> hits_;
  std::thread thread_;
};

}  // namespace uvo::test
