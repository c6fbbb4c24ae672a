// The single-instance service: the first copy listens on the rendezvous socket of the bundle identifier;
// a later copy sends it a hand-over and ends with status 0 before any window exists.
//
// Both sides check who is at the other end (SO_PEERCRED): a copy hands its arguments (which may carry a
// sign-in answer) only to a listener of the same user, and the listener accepts hand-overs only from
// the same user. The socket file is made readable and writable by its owner alone.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "uvo/shell/services.h"

namespace uvo::shell {
namespace {

namespace asio = boost::asio;
using local = asio::local::stream_protocol;

// The largest hand-over read; longer messages are dropped.
constexpr std::size_t kMaxHandOver = 1 << 20;

bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

void close_on_exec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// Serves the rendezvous socket on its own thread until destroyed, then removes the socket file.
class Listener {
 public:
  Listener(std::string path, std::function<void(const HandOver&)> on_hand_over)
      : path_(std::move(path)), on_hand_over_(std::move(on_hand_over)), acceptor_(io_) {}

  ~Listener() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
    boost::system::error_code ec;
    acceptor_.close(ec);
    remove_socket_file();
  }

  // Replaces whatever is left at the path and listens there.
  Status start() {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
      return Status::error("cannot remove " + path_ + ": " + std::strerror(errno));
    }
    boost::system::error_code ec;
    acceptor_.open(local(), ec);
    if (!ec) close_on_exec(acceptor_.native_handle());
    if (!ec) acceptor_.bind(local::endpoint(path_), ec);
    if (ec) return Status::error("cannot serve " + path_ + ": " + ec.message());
    ::chmod(path_.c_str(), S_IRUSR | S_IWUSR);
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
      device_ = st.st_dev;
      inode_ = st.st_ino;
    }
    acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      remove_socket_file();
      return Status::error("cannot listen on " + path_ + ": " + ec.message());
    }
    accept();
    thread_ = std::thread([this] { io_.run(); });
    return Status::success();
  }

 private:
  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, local::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        close_on_exec(socket.native_handle());
        if (same_user(socket.native_handle())) read(std::move(socket));
      }
      accept();
    });
  }

  void read(local::socket socket) {
    auto conn = std::make_shared<local::socket>(std::move(socket));
    auto buffer = std::make_shared<std::string>();
    asio::async_read(*conn, asio::dynamic_buffer(*buffer, kMaxHandOver),
                     [this, conn, buffer](boost::system::error_code ec, std::size_t) {
                       // The later copy shuts its write side when done: the end of the stream ends the message.
                       if (ec != asio::error::eof) return;
                       auto hand_over = decode_hand_over(*buffer);
                       if (hand_over.ok()) on_hand_over_(hand_over.value());
                     });
  }

  // Removes the socket file, unless another copy has put its own there since.
  void remove_socket_file() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
  }

  std::string path_;
  std::function<void(const HandOver&)> on_hand_over_;
  asio::io_context io_;
  local::acceptor acceptor_;
  std::thread thread_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

enum class Reach { kHandedOver, kNobodyThere, kOtherError };

// Tries to hand `launch` (this copy's working directory and arguments) to a running copy at `path`.
Reach hand_over_to_running_copy(const std::string& path, const HandOver& launch) {
  asio::io_context io;
  local::socket socket(io);
  boost::system::error_code ec;
  socket.connect(local::endpoint(path), ec);
  if (ec == asio::error::connection_refused || ec == boost::system::errc::no_such_file_or_directory) {
    return Reach::kNobodyThere;
  }
  if (ec || !same_user(socket.native_handle())) return Reach::kOtherError;
  std::string message = encode_hand_over(launch);
  asio::write(socket, asio::buffer(message), ec);
  if (ec) return Reach::kOtherError;
  socket.shutdown(local::socket::shutdown_send, ec);
  return Reach::kHandedOver;
}

class SingleInstanceService : public Service {
 public:
  SingleInstanceService(SingleInstanceHandler handler, std::shared_ptr<HandOverBus> bus, HandOver launch)
      : handler_(std::move(handler)), bus_(std::move(bus)), launch_(std::move(launch)) {}

  std::string name() const override { return "single-instance"; }

  Status initialize(ServiceHost& host) override {
    auto directory = rendezvous_directory();
    if (!directory.ok()) return Status::success();  // no safe place to meet: run as an independent copy
    std::string path = rendezvous_path(host.context.config.identifier, directory.value());
    switch (hand_over_to_running_copy(path, launch_)) {
      case Reach::kHandedOver:
        host.platform.exit(0);  // no window exists yet: the process ends here
        return Status::success();
      case Reach::kOtherError: return Status::success();  // run as an independent copy
      case Reach::kNobodyThere: break;
    }
    Platform& platform = host.platform;
    auto listener = std::make_unique<Listener>(path, [this, &platform](const HandOver& hand_over) {
      if (handler_) handler_(platform, hand_over);
      if (bus_) bus_->publish(hand_over);
    });
    // A socket that cannot be served leaves this copy running without the service.
    if (listener->start().ok) listener_ = std::move(listener);
    return Status::success();
  }

 private:
  SingleInstanceHandler handler_;
  std::shared_ptr<HandOverBus> bus_;
  HandOver launch_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace

std::unique_ptr<Service> make_single_instance_service(SingleInstanceHandler handler, std::shared_ptr<HandOverBus> bus,
                                                      HandOver launch) {
  return std::make_unique<SingleInstanceService>(std::move(handler), std::move(bus), std::move(launch));
}

}  // namespace uvo::shell
