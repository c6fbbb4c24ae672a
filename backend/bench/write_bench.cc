// Write throughput of a running uvo-backend as the web UI makes writes: `clients` WebSocket connections,
// each signed in as its own student account, each with one single-document commit in flight at a time
// (the next one is sent when the answer arrives). The writes are the student's own: new songs, song
// status changes, new notes and merged song edits, so the access rules, the song and note limits and the
// server timestamps all take part.
//
//   uvo-write-bench <port> <clients> <writes per client> <rate figure> <latency figure>
//
// Prints `bench <rate figure> <n> ops/s` and `bench <latency figure> <x> ms` (the 99th percentile of the
// time from sending a write to its answer). The client runs on one thread so that the machine's cores
// go to the server.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_socket.h"
#include "uvo/backend/http_client.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace json = boost::json;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Account {
  std::string uid;
  std::string token;
};

// A new account, made by a Google sign-in through the server's development identity provider (which
// answers loopback clients): an account like any other, without a password hash to compute per client.
// Empty uid when it failed.
Account sign_up(const std::string& origin, int n, unsigned salt) {
  auto post = [&](const std::string& path, const json::object& body) -> std::optional<json::object> {
    auto r = uvo::backend::http_post_json(origin + path, json::serialize(body), {}, 120000);
    if (!r.ok() || r->status != 200) {
      std::cerr << "write bench: " << path << " failed: " << (r.ok() ? r->body : r.status().message) << "\n";
      return std::nullopt;
    }
    return json::parse(r->body).as_object();
  };
  const std::string name = "Writer " + std::to_string(n);
  auto idp = post("/__/dev-idp/token",
                  {{"email", "writer-" + std::to_string(n) + "-" + std::to_string(salt) + "@example.test"},
                   {"name", name},
                   {"providerId", "google.com"}});
  if (!idp) return {};
  auto session =
      post("/v1/auth/signInWithIdp",
           {{"providerId", "google.com"}, {"idToken", idp->at("idToken")}, {"accessToken", idp->at("accessToken")}});
  if (!session) return {};
  return {std::string(session->at("user").at("uid").as_string()), std::string(session->at("idToken").as_string())};
}

json::value server_time(const char* field) { return json::object{{"field", field}, {"kind", "serverTimestamp"}}; }

// The n-th write of the student `uid`, as a commit message with request id n + 1.
std::string nth_write(const std::string& uid, int n) {
  const std::string songs = "users/" + uid + "/songs/";
  json::object write;
  switch (n % 4) {
    case 0:  // a new song
      write = {{"op", "set"},
               {"path", songs + "s" + std::to_string(n)},
               {"data",
                {{"title", "Song " + std::to_string(n)},
                 {"artist", "Artist " + std::to_string(n % 37)},
                 {"status", "To Learn"},
                 {"notes", "Practise the bridge slowly, then at tempo."}}},
               {"transforms", json::array{server_time("createdAt"), server_time("updatedAt")}}};
      break;
    case 1:  // its status moves on
      write = {{"op", "update"},
               {"path", songs + "s" + std::to_string(n - 1)},
               {"fields", {{"status", "Learning"}}},
               {"transforms", json::array{server_time("updatedAt")}}};
      break;
    case 2:  // a new note
      write = {{"op", "set"},
               {"path", "users/" + uid + "/notes/n" + std::to_string(n)},
               {"data",
                {{"title", "Lesson " + std::to_string(n)},
                 {"content", "Worked on breathing and the second verse."},
                 {"authorUid", uid},
                 {"isPrivate", false},
                 {"isStarred", false},
                 {"topicsCovered", json::array{"breathing", "verse 2"}}}},
               {"transforms", json::array{server_time("createdAt"), server_time("updatedAt")}}};
      break;
    default:  // a merged edit of the song
      write = {{"op", "set"},
               {"path", songs + "s" + std::to_string(n - 3)},
               {"merge", true},
               {"data", {{"score", n}, {"status", "Priority"}}}};
      break;
  }
  json::object commit{{"op", "commit"}, {"id", n + 1}, {"writes", json::array{std::move(write)}}};
  return json::serialize(commit);
}

// One client: signs in on its connection, creates its profile, then writes `total` times, one at a time.
class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(asio::io_context& io, Account account, int total, std::atomic<int>& failures)
      : ws_(io), account_(std::move(account)), total_(total), failures_(failures) {}

  // Connects, signs in and creates the profile (blocking; before the clock starts).
  void prepare(unsigned short port) {
    uvo::bench::open_socket(ws_, port);
    if (!account_.token.empty()) {
      exchange(json::serialize(json::object{{"op", "auth"}, {"id", 0}, {"token", account_.token}}), "\"uid\":\"");
    }
    json::object profile{{"op", "commit"},
                         {"id", 0},
                         {"writes", json::array{json::object{
                                        {"op", "set"},
                                        {"path", "users/" + account_.uid},
                                        {"data", {{"role", "student"}, {"displayName", "Writer " + account_.uid}}}}}}};
    exchange(json::serialize(profile), "\"result\":{");
  }

  // Starts the timed writes.
  void start() { send_next(); }

  const std::vector<double>& latencies_ms() const { return latencies_; }

 private:
  void exchange(const std::string& message, const char* expect) {
    ws_.write(asio::buffer(message));
    buffer_.clear();
    ws_.read(buffer_);
    std::string answer = beast::buffers_to_string(buffer_.data());
    if (answer.find(expect) == std::string::npos) throw std::runtime_error("unexpected answer: " + answer);
  }

  void send_next() {
    if (sent_ == total_) {
      ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
      return;
    }
    message_ = nth_write(account_.uid, sent_++);
    started_ = Clock::now();
    ws_.async_write(asio::buffer(message_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->fail("write", ec);
      self->buffer_.clear();
      self->ws_.async_read(self->buffer_, [self](beast::error_code ec, size_t) {
        if (ec) return self->fail("read", ec);
        self->latencies_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - self->started_).count());
        std::string_view answer(static_cast<const char*>(self->buffer_.data().data()), self->buffer_.size());
        if (answer.find("\"result\":{") == std::string_view::npos) {
          if (self->failures_++ < 5) std::cerr << "write bench: refused: " << answer << "\n";
        }
        self->send_next();
      });
    });
  }

  void fail(const char* what, beast::error_code ec) {
    failures_ += total_ - sent_ + 1;
    std::cerr << "write bench: " << what << " failed: " << ec.message() << "\n";
  }

  uvo::bench::Socket ws_;
  Account account_;
  int total_;
  std::atomic<int>& failures_;
  int sent_ = 0;
  std::string message_;
  beast::flat_buffer buffer_;
  Clock::time_point started_;
  std::vector<double> latencies_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: uvo-write-bench <port> <clients> <writes per client> <rate figure> <latency figure>\n";
    return 2;
  }
  const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
  const int clients = std::stoi(argv[2]);
  const int per_client = std::stoi(argv[3]);
  const std::string rate_figure = argv[4];
  const std::string latency_figure = argv[5];
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  try {
    // The accounts, a few at a time.
    std::vector<Account> accounts(static_cast<size_t>(clients));
    {
      const unsigned salt = std::random_device{}();
      std::atomic<int> next{0};
      std::vector<std::thread> signing;
      for (int t = 0; t < 8; ++t) {
        signing.emplace_back([&] {
          for (int i = next++; i < clients; i = next++) accounts[static_cast<size_t>(i)] = sign_up(origin, i, salt);
        });
      }
      for (auto& t : signing) t.join();
    }
    if (std::any_of(accounts.begin(), accounts.end(), [](const Account& a) { return a.uid.empty(); })) return 1;

    asio::io_context io;
    std::atomic<int> failures{0};
    std::vector<std::shared_ptr<Client>> all;
    for (auto& account : accounts) {
      all.push_back(std::make_shared<Client>(io, std::move(account), per_client, failures));
      all.back()->prepare(port);
    }
    auto t0 = Clock::now();
    for (auto& c : all) c->start();
    io.run();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();

    std::vector<double> latencies;
    for (auto& c : all) latencies.insert(latencies.end(), c->latencies_ms().begin(), c->latencies_ms().end());
    if (failures > 0) {
      std::cerr << "write bench: " << failures << " writes failed\n";
      return 1;
    }
    std::printf("bench %s %.0f ops/s\n", rate_figure.c_str(), static_cast<double>(latencies.size()) / seconds);
    std::printf("bench %s %.2f ms\n", latency_figure.c_str(), uvo::bench::percentile(latencies, 0.99));
  } catch (const std::exception& e) {
    std::cerr << "write bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
