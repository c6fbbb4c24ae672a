#pragma once
// A small HTTP server on loopback for tests: it stands in for the lyrics provider and the model
// endpoint, answering each request with what the test's handler returns.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

namespace uvo::functions::testing {

struct FakeRequest {
  std::string method;
  std::string target;         // path and query as sent
  std::string authorization;  // the Authorization header ("" when absent)
  std::string body;
};

struct FakeAnswer {
  int status = 200;
  std::string body;
  bool hang = false;  // answer only when the server stops (outlasts any client timeout)
};

class FakeHttpServer {
 public:
  using Handler = std::function<FakeAnswer(const FakeRequest&)>;
  // Starts listening on 127.0.0.1 on a free port.
  explicit FakeHttpServer(Handler handler);
  ~FakeHttpServer();
  // "http://127.0.0.1:<port>".
  std::string base_url() const;
  // Every request received so far.
  std::vector<FakeRequest> requests() const;
  // Replaces the handler.
  void set_handler(Handler handler);

 private:
  void serve();
  void answer(boost::asio::ip::tcp::socket socket);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  mutable std::mutex mu_;
  Handler handler_;
  std::vector<FakeRequest> requests_;
  std::vector<std::thread> connections_;
  std::atomic<bool> stopping_{false};
  std::condition_variable stopped_;
  std::thread accept_thread_;
};

}  // namespace uvo::functions::testing
