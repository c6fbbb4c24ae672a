/*
 * Accepts TCP connections, counts each against overall and per-address limits, and runs one
 * HttpSession per connection on its own strand. A session reads a header, checks whether the
 * caller may send a body of that size, reads the body and answers it. Answers come from CORS
 * preflight, /healthz, routed handlers on worker pools, static files, or a JSON error. A WebSocket
 * upgrade moves the socket into a WsSession, which runs a read loop and a bounded write queue on
 * the same strand. Both session kinds hold the connection's counter slot, so a connection stays
 * counted until the last session holding it is destroyed.
 */
#include "http_server.h"

#include <sys/resource.h>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <iostream>
#include <mutex>
#include <unordered_map>

#include "delivery_timing.h"
#include "static_files.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace uvo::backend {

// Counts open connections, overall and per client address.
class ConnectionCounter : public std::enable_shared_from_this<ConnectionCounter> {
 public:
  // Held by a connection while it is open.
  struct Slot {
    // Shared ownership keeps the counter alive as long as any slot exists, so the destructor can
    // always call release.
    std::shared_ptr<ConnectionCounter> counter;
    std::string address;
    // Runs when the last owner drops the slot; an upgraded connection's WsSession holds a copy of
    // the HttpSession's slot, so it is counted once until the WebSocket ends.
    ~Slot() { counter->release(address); }
  };

  // The server passes max_total already reduced by connection_limit.
  ConnectionCounter(size_t max_total, size_t max_per_address)
      : max_total_(max_total), max_per_address_(max_per_address) {}

  // A slot for one more connection from `address`, or nullptr when a limit is reached.
  std::shared_ptr<Slot> take(const std::string& address) {
    // Slots are released wherever their last owner drops them, possibly on another io_context
    // thread, so every count change holds mu_.
    std::lock_guard lock(mu_);
    if (total_ >= max_total_) return nullptr;
    // operator[] adds a zero count for an address not seen before.
    size_t& n = per_address_[address];
    if (n >= max_per_address_) return nullptr;
    ++n;
    ++total_;
    // shared_from_this requires the counter itself to be owned by a shared_ptr, as HttpServer's
    // constructor arranges.
    return std::shared_ptr<Slot>(new Slot{shared_from_this(), address});
  }

 private:
  // Undoes one take; an address whose count returns to zero is erased so closed clients do not
  // accumulate in the map.
  void release(const std::string& address) {
    std::lock_guard lock(mu_);
    --total_;
    auto it = per_address_.find(address);
    if (it != per_address_.end() && --it->second == 0) per_address_.erase(it);
  }

  std::mutex mu_;
  size_t total_ = 0;
  std::unordered_map<std::string, size_t> per_address_;
  size_t max_total_;
  size_t max_per_address_;
};

namespace {

using Slot = std::shared_ptr<ConnectionCounter::Slot>;

// The connections the process can hold open: the configured limit, kept below the descriptor limit
// (descriptors are also needed for the data files and the database connections of each thread).
size_t connection_limit(size_t configured) {
  // When the descriptor limit cannot be read or is unlimited, the configured value is used
  // unchanged.
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return configured;
  size_t fds = static_cast<size_t>(rl.rlim_cur);
  // Up to 192 descriptors half are held back, above that a fixed 96: a limit of 1024 gives
  // min(configured, 928), a limit of 100 gives 50.
  size_t reserve = fds > 192 ? 96 : fds / 2;
  // Never below 1, so a very small descriptor limit still lets the server accept.
  return std::max<size_t>(1, std::min(configured, fds - reserve));
}

// An expired deadline on the beast::tcp_stream fails the pending operation, and the error path
// then closes the connection.
constexpr auto kHeaderTimeout = std::chrono::seconds(30);
constexpr auto kBodyTimeout = std::chrono::seconds(60);
// How long and how much a refused request's remaining body is read and discarded before the connection closes.
constexpr auto kDrainTimeout = std::chrono::seconds(5);
constexpr size_t kDrainBytes = 32 * 1024 * 1024;
constexpr auto kIdleKeepAlive = std::chrono::seconds(75);

// Exact string comparison: scheme, host and port must all match a configured entry, with no case
// folding.
bool origin_allowed(const Config& config, const std::string& origin) {
  return std::find(config.allowed_origins.begin(), config.allowed_origins.end(), origin) !=
         config.allowed_origins.end();
}

// Used for header names so handlers can look them up in one spelling, e.g. "Content-Type" becomes
// "content-type".
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One WebSocket connection: a read loop and a queue of outgoing frames on the connection's strand.
class WsSession : public WsOutput, public std::enable_shared_from_this<WsSession> {
 public:
  // options_ is kept by reference, so the HttpServerOptions inside HttpServer must outlive every
  // session.
  WsSession(tcp::socket&& socket, const HttpServerOptions& options, Slot slot)
      : ws_(std::move(socket)), options_(options), slot_(std::move(slot)) {}

  // Accepts the handshake from the request HttpSession already parsed; the handler exists, and
  // reading starts, only after a successful accept.
  void run(http::request<http::string_body> request, const Caller& caller) {
    // Lost connections: a ping after 15 s of silence, closed when no answer comes within 30 s.
    websocket::stream_base::timeout t{};
    t.handshake_timeout = std::chrono::seconds(30);
    t.idle_timeout = std::chrono::seconds(30);
    t.keep_alive_pings = true;
    ws_.set_option(t);
    ws_.read_message_max(options_.max_unauthenticated_bytes);  // raised once signed in
    // A message goes out as one frame (one header, one send) however large: a commit's frame of many
    // listeners' updates is not cut into write-buffer-sized pieces.
    ws_.auto_fragment(false);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "uvo-backend"); }));
    // Stored before the accept so its completion can pass it to make_ws_handler.
    caller_ = caller;
    auto self = shared_from_this();
    ws_.async_accept(request, asio::bind_executor(ws_.get_executor(), [self](beast::error_code ec) {
                       if (ec) return;
                       // The handler receives this session as its WsOutput; finish() resets
                       // handler_, which releases the session's own reference to it.
                       self->handler_ = self->options_.make_ws_handler(self, self->caller_);
                       self->read();
                     }));
  }

  // Routed through send_shared so both send paths share one queue; 0 means no commit, so the frame
  // is not timed.
  void send(std::string text) override { send_shared(std::make_shared<const std::string>(std::move(text)), 0); }

  void send_shared(std::shared_ptr<const std::string> text, int64_t commit_time_us) override {
    auto self = shared_from_this();
    // Queue state is only touched on the connection's executor, which lets WsOutput be called from
    // any thread.
    asio::post(ws_.get_executor(), [self, text = std::move(text), commit_time_us]() mutable {
      if (self->closed_) return;
      // Counted before the check, so the frame that crosses the limit closes the connection
      // instead of being queued: with the 64 MiB default, 60 MiB waiting plus a 5 MiB frame closes
      // it.
      self->queued_bytes_ += text->size();
      if (self->queued_bytes_ > self->options_.max_ws_queue_bytes) {
        self->fail_close("client too slow");
        return;
      }
      self->queue_.push_back(Outgoing{std::move(text), commit_time_us});
      // A stream allows one pending write; while writing_ is set, the current write's completion
      // starts the next frame.
      if (!self->writing_) self->write_next();
    });
  }

  void close(std::string reason) override {
    auto self = shared_from_this();
    asio::post(ws_.get_executor(), [self, reason = std::move(reason)] { self->fail_close(reason); });
  }

  void set_message_limit(size_t bytes) override {
    auto self = shared_from_this();
    // Called from on_message (on this connection's strand): applies before the next read starts.
    asio::dispatch(ws_.get_executor(),
                   [self, bytes] { self->ws_.read_message_max(std::min(bytes, self->options_.max_ws_message_bytes)); });
  }

  void resume_reading() override {
    auto self = shared_from_this();
    asio::post(ws_.get_executor(), [self] {
      // Only a loop stopped by on_message returning false is restarted, so a stray call cannot
      // start a second concurrent read.
      if (!self->paused_ || self->closed_) return;
      self->paused_ = false;
      self->read();
    });
  }

 private:
  // At most one read is pending: each completion reads on, pauses, or ends the connection.
  void read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code ec, size_t) {
      if (ec) {
        // Other errors (peer close, timeout, failed heartbeat) just finish; an oversized message
        // gets a policy close first.
        if (ec == websocket::error::message_too_big) {
          self->fail_close("message too big");
        }
        self->finish();
        return;
      }
      if (!self->ws_.got_text()) {
        self->fail_close("binary frames are not supported");
        self->finish();
        return;
      }
      // The buffer is emptied after copying so the next message starts from nothing.
      std::string message = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      // When make_ws_handler returned no handler, messages are dropped and reading continues.
      bool more = !self->handler_ || self->handler_->on_message(std::move(message));
      if (!more) {
        self->paused_ = true;  // resume_reading() reads on
        return;
      }
      self->read();
    });
  }

  // Sends the front of the queue. The frame being written is moved out of the queue into the
  // completion handler, so a close that empties the queue meanwhile never touches it.
  void write_next() {
    auto self = shared_from_this();
    auto frame = std::make_shared<Outgoing>(std::move(queue_.front()));
    queue_.pop_front();
    writing_ = true;
    // Every outgoing frame is sent as text.
    ws_.text(true);
    ws_.async_write(asio::buffer(*frame->text), [self, frame](beast::error_code ec, size_t) {
      self->writing_ = false;
      // min keeps the count from wrapping below zero when fail_close has reset it to 0 while this
      // write was in flight.
      self->queued_bytes_ -= std::min(self->queued_bytes_, frame->text->size());
      // Delivery timing is recorded only for frames tied to a commit that were written without
      // error.
      if (!ec && frame->commit_time_us)
        delivery_timing::record(delivery_timing::Stage::kWritten, frame->commit_time_us);
      if (ec) {
        // After a write error nothing more is sent: later send_shared calls see closed_ and drop
        // their frames.
        self->closed_ = true;
        self->queue_.clear();
        self->queued_bytes_ = 0;
        return;
      }
      if (!self->queue_.empty() && !self->closed_) self->write_next();
    });
  }

  void fail_close(const std::string& reason) {
    // closed_ makes repeated calls return at once; only queued frames are cleared, the one being
    // written belongs to write_next's completion.
    if (closed_) return;
    closed_ = true;
    queue_.clear();
    queued_bytes_ = 0;
    auto self = shared_from_this();
    websocket::close_reason cr(websocket::close_code::policy_error, reason);
    // A paused connection has no read that would notice the end: finish here (finishing twice is harmless).
    ws_.async_close(cr, [self](beast::error_code) { self->finish(); });
  }

  void finish() {
    // Can run twice (read error and close completion); resetting handler_ makes on_close happen
    // once.
    closed_ = true;
    if (handler_) {
      handler_->on_close();
      handler_.reset();
    }
  }

  // A frame waiting to be written (its bytes maybe shared with other connections' frames), and the commit
  // whose changes it carries (0: none).
  struct Outgoing {
    std::shared_ptr<const std::string> text;
    int64_t commit_time_us = 0;
  };

  websocket::stream<beast::tcp_stream> ws_;
  const HttpServerOptions& options_;
  beast::flat_buffer buffer_;
  std::deque<Outgoing> queue_;
  size_t queued_bytes_ = 0;  // queued plus the frame being written
  bool writing_ = false;
  bool paused_ = false;
  bool closed_ = false;
  // Keeps the connection counted until this session is destroyed.
  Slot slot_;
  Caller caller_;
  std::shared_ptr<WsConnectionHandler> handler_;
};

// One HTTP connection: reads requests, answers them in order (keep-alive), upgrades to WebSocket.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, const HttpServerOptions& options, Slot slot)
      : stream_(std::move(socket)), options_(options), slot_(std::move(slot)) {}

  void run() {
    // Starts on the connection's strand, so every later step of this session runs there.
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    // A fresh parser per request, since a parser handles one message and may_send_body may have
    // lowered the previous one's body limit.
    parser_.emplace();
    parser_->body_limit(options_.max_body_bytes);
    parser_->header_limit(64 * 1024);
    stream_.expires_after(kHeaderTimeout);
    auto self = shared_from_this();
    http::async_read_header(stream_, buffer_, *parser_, [self](beast::error_code ec, size_t) {
      // Beast reports body_limit already at header time when Content-Length exceeds the limit.
      if (ec == http::error::body_limit) return self->too_large();
      if (ec) return self->close();
      // The body is read only after its declared size has been checked against the caller's
      // credentials.
      if (!self->may_send_body()) return self->unauthenticated_body();
      self->stream_.expires_after(kBodyTimeout);
      http::async_read(self->stream_, self->buffer_, *self->parser_, [self](beast::error_code ec2, size_t) {
        if (ec2 == http::error::body_limit) return self->too_large();
        if (ec2) return self->close();
        self->handle(self->parser_->release());
      });
    });
  }

  // A body larger than a signed-out caller may send needs valid credentials, checked before it is read;
  // without them the body limit stays small.
  bool may_send_body() {
    const auto& header = parser_->get();
    auto length = parser_->content_length();
    // Large means chunked (size unknown) or declared above the signed-out limit.
    bool large = parser_->chunked() || (length && *length > options_.max_unauthenticated_bytes);
    std::string authorization(header[http::field::authorization]);
    if (authorization.empty()) {
      parser_->body_limit(options_.max_unauthenticated_bytes);
      // Without credentials a chunked body is read under the lowered limit, so one past 64 KiB
      // (default) ends in 413 while reading; a declared 100 KiB body is refused now with 401.
      return !large || parser_->chunked();
    }
    if (!large) return true;
    // Credentials are resolved here, on the I/O strand, only for large bodies that carry an
    // Authorization header.
    auto caller = options_.resolve_caller(authorization);
    if (caller.ok() && caller->signed_in) return true;
    // Failed or signed-out credentials: a chunked body gets the small limit, a declared large one
    // is refused.
    if (parser_->chunked()) {
      parser_->body_limit(options_.max_unauthenticated_bytes);
      return true;
    }
    return false;
  }

  void unauthenticated_body() {
    // Makes write() read off the unsent body after the answer instead of reading another request;
    // keep-alive is false, so the connection then ends.
    drain_after_answer_ = true;
    send_simple(
        401,
        R"({"error":{"status":"UNAUTHENTICATED","code":"unauthenticated","message":"Sign in to send a request this large."}})",
        false);
  }

  void too_large() {
    drain_after_answer_ = true;
    send_simple(
        413,
        R"({"error":{"status":"INVALID_ARGUMENT","code":"invalid-argument","message":"Request body too large (at most 11 MiB)."}})",
        false);
  }

  void add_cors(http::response_header<>& h, const std::string& origin) {
    // Echoes the request's own origin only when it is allowed; Vary: Origin tells caches the
    // answer differs per origin.
    if (!origin.empty() && origin_allowed(*options_.config, origin)) {
      h.set(http::field::access_control_allow_origin, origin);
      h.set(http::field::vary, "Origin");
    }
  }

  void handle(http::request<http::string_body> req) {
    // No deadline while handling, since a routed handler may answer much later; write() sets one
    // again.
    stream_.expires_never();
    std::string origin(req[http::field::origin]);
    // Accepts only origin-form targets (path plus optional query), so an absolute URL gets 400.
    auto parsed = boost::urls::parse_origin_form(req.target());
    if (!parsed)
      return send_simple(
          400, R"({"error":{"status":"INVALID_ARGUMENT","code":"invalid-argument","message":"Bad request target."}})",
          false);
    std::string path = parsed->path();  // percent-decoded
    std::string query(parsed->encoded_query());
    keep_alive_ = req.keep_alive();

    if (websocket::is_upgrade(req)) {
      if (path != "/v1/ws")
        return send_simple(
            404, R"({"error":{"status":"NOT_FOUND","code":"not-found","message":"No WebSocket endpoint here."}})",
            false);
      std::string host(req[http::field::host]);
      if (!origin.empty() && !origin_allowed(*options_.config, origin) && origin != "http://" + host) {
        return send_simple(
            403,
            R"({"error":{"status":"PERMISSION_DENIED","code":"permission-denied","message":"Origin not allowed."}})",
            false);
      }
      // The socket leaves the HTTP stream and the WebSocket session shares the slot, so the
      // connection stays counted once.
      auto ws = std::make_shared<WsSession>(stream_.release_socket(), options_, slot_);
      // Starts as anonymous whatever Authorization the upgrade request carried.
      ws->run(std::move(req), Caller::anonymous());
      return;
    }

    if (req.method() == http::verb::options) {
      http::response<http::string_body> res{http::status::no_content, req.version()};
      res.set(http::field::server, "uvo-backend");
      add_cors(res, origin);
      // Only allowed origins get the preflight headers; others get a bare 204, which browsers
      // treat as a refusal.
      if (!origin.empty() && origin_allowed(*options_.config, origin)) {
        res.set(http::field::access_control_allow_methods, "GET, POST, PUT, PATCH, DELETE, OPTIONS");
        std::string requested(req[http::field::access_control_request_headers]);
        res.set(http::field::access_control_allow_headers,
                requested.empty() ? std::string("Authorization, Content-Type") : requested);
        res.set(http::field::access_control_max_age, "600");
      }
      return write(std::move(res));
    }

    if (path == "/healthz" && (req.method() == http::verb::get || req.method() == http::verb::head)) {
      return send_simple(200, R"({"status":"ok"})", keep_alive_, origin);
    }

    std::string method(req.method_string());
    if (const AsyncHttpHandler* handler = options_.router->find(method, path)) {
      HttpRequest request;
      request.method = method;
      request.path = path;
      request.query = query;
      // A repeated header name keeps its last value, since later fields overwrite the same
      // lowercased key.
      for (auto& field : req) request.headers[lower(std::string(field.name_string()))] = std::string(field.value());
      request.body = std::move(req.body());
      beast::error_code ec;
      auto ep = stream_.socket().remote_endpoint(ec);
      if (!ec) request.remote_address = ep.address().to_string();
      auto self = shared_from_this();
      // Database routes have their own workers, so slow calls (password hashing, outgoing requests of
      // server functions) never hold up reads and writes.
      asio::thread_pool& pool =
          path.rfind("/v1/db/", 0) == 0 || !options_.call_workers ? *options_.workers : *options_.call_workers;
      // The handler answers once, maybe later from another thread (an asynchronous handler holds no worker
      // while its commit becomes durable); the answer goes out on the connection's own executor.
      auto answered = std::make_shared<std::atomic<bool>>(false);
      HttpReply reply;
      reply.respond = [self, origin, answered](HttpResponse response) {
        // The first respond wins; later calls are ignored, so one request never gets two answers.
        if (answered->exchange(true)) return;
        asio::post(self->stream_.get_executor(), [self, response = std::move(response), origin]() mutable {
          self->send_response(std::move(response), origin);
        });
      };
      // Follow-up work a handler defers runs on the same pool as the route.
      reply.defer = [&pool](std::function<void()> task) { asio::post(pool, std::move(task)); };
      asio::post(pool, [self, handler, request = std::move(request), reply = std::move(reply)]() {
        // Credentials are resolved on the worker; a failure becomes the answer without running the
        // handler.
        auto caller = self->options_.resolve_caller(request.header("authorization"));
        if (!caller.ok()) return reply.respond(error_response(caller.status()));
        try {
          (*handler)(request, caller.value(), reply);
        } catch (const std::exception& e) {
          std::cerr << "uvo-backend: handler for " << request.path << " failed: " << e.what() << "\n";
          reply.respond(error_response(error(Code::kInternal, "Internal error.")));
        }
      });
      // No read starts until this answer's write completes, so requests on one connection are
      // answered one at a time, in order.
      return;
    }
    // A known path with another method gets 405 instead of 404.
    if (options_.router->has_path(path)) {
      return send_simple(
          405, R"({"error":{"status":"INVALID_ARGUMENT","code":"invalid-argument","message":"Method not allowed."}})",
          keep_alive_, origin);
    }

    if ((req.method() == http::verb::get || req.method() == http::verb::head) && !options_.config->web_root.empty()) {
      if (auto found = answer_static_request(options_.config->web_root, path)) {
        http::response<http::file_body> res{static_cast<http::status>(found->status), req.version()};
        beast::error_code ec;
        // A file that fails to open falls through to the JSON 404.
        res.body().open(found->file.c_str(), beast::file_mode::scan, ec);
        if (!ec) {
          res.set(http::field::server, "uvo-backend");
          res.set(http::field::content_type, content_type_for(found->file));
          add_cors(res, origin);
          res.keep_alive(keep_alive_);
          res.prepare_payload();
          // HEAD keeps the file response's headers, Content-Length included, but sends no body.
          if (req.method() == http::verb::head) {
            http::response<http::empty_body> head{res.result(), req.version()};
            head.base() = res.base();
            return write(std::move(head));
          }
          return write(std::move(res));
        }
      }
    }
    send_simple(404, R"({"error":{"status":"NOT_FOUND","code":"not-found","message":"Not found."}})", keep_alive_,
                origin);
  }

  void send_response(HttpResponse response, const std::string& origin) {
    // Always HTTP/1.1; keep_alive_ from the request decides whether the connection stays open.
    http::response<http::string_body> res{static_cast<http::status>(response.status), 11};
    res.set(http::field::server, "uvo-backend");
    res.set(http::field::content_type, response.content_type);
    for (auto& [k, v] : response.headers) res.set(k, v);
    add_cors(res, origin);
    res.body() = std::move(response.body);
    res.keep_alive(keep_alive_);
    res.prepare_payload();
    write(std::move(res));
  }

  void send_simple(int status, const char* body, bool keep_alive, const std::string& origin = "") {
    http::response<http::string_body> res{static_cast<http::status>(status), 11};
    res.set(http::field::server, "uvo-backend");
    res.set(http::field::content_type, "application/json");
    add_cors(res, origin);
    res.body() = body;
    res.keep_alive(keep_alive);
    res.prepare_payload();
    // Refusals pass false here, so the connection closes after their answer.
    keep_alive_ = keep_alive;
    write(std::move(res));
  }

  template <typename Body>
  void write(http::response<Body> res) {
    // Held in a shared_ptr captured by the completion, since async_write needs the message alive
    // until it finishes.
    auto sp = std::make_shared<http::response<Body>>(std::move(res));
    bool keep = sp->keep_alive();
    stream_.expires_after(kBodyTimeout);
    auto self = shared_from_this();
    http::async_write(stream_, *sp, [self, sp, keep](beast::error_code ec, size_t) {
      // A refused body is drained before closing instead of reading a next request.
      if (!ec && self->drain_after_answer_) return self->drain_and_close();
      if (ec || !keep) return self->close();
      self->stream_.expires_after(kIdleKeepAlive);
      self->read();
    });
  }

  void close() {
    beast::error_code ec;
    // Only the sending side is shut down; the socket closes when the session is destroyed.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  // After refusing a body that is still on its way: stop sending, then read and discard what the client still
  // sends (bounded in bytes and time, into one small buffer) so that closing does not reset the connection
  // before the client has read the answer.
  void drain_and_close() {
    close();
    stream_.expires_after(kDrainTimeout);
    drain_left_ = kDrainBytes;
    drain();
  }

  void drain() {
    auto self = shared_from_this();
    stream_.async_read_some(asio::buffer(drain_buffer_), [self](beast::error_code ec, size_t n) {
      // Stops on any error (end of stream, the kDrainTimeout deadline) or once the bytes read
      // reach the budget, at the latest after 32 MiB.
      if (ec || n >= self->drain_left_) return;
      self->drain_left_ -= n;
      self->drain();
    });
  }

  beast::tcp_stream stream_;
  const HttpServerOptions& options_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool keep_alive_ = true;
  bool drain_after_answer_ = false;
  size_t drain_left_ = 0;
  std::array<char, 4096> drain_buffer_{};
  Slot slot_;
};

}  // namespace

// The acceptor runs on a strand that the retry timer shares; the counter's overall limit comes
// from connection_limit.
HttpServer::HttpServer(asio::io_context& io, HttpServerOptions options)
    : io_(io),
      options_(std::move(options)),
      acceptor_(asio::make_strand(io)),
      retry_(acceptor_.get_executor()),
      counter_(std::make_shared<ConnectionCounter>(connection_limit(options_.max_connections),
                                                   options_.max_connections_per_address)) {}

HttpServer::~HttpServer() = default;

Result<unsigned short> HttpServer::start() {
  beast::error_code ec;
  // make_address does not resolve names, so localhost is mapped to its IPv4 address.
  auto address = asio::ip::make_address(options_.config->host == "localhost" ? "127.0.0.1" : options_.config->host, ec);
  if (ec) return error(Code::kInvalidArgument, "Bad listen address \"" + options_.config->host + "\": " + ec.message());
  tcp::endpoint ep(address, options_.config->port);
  acceptor_.open(ep.protocol(), ec);
  // reuse_address lets a restarted server bind while old connections from the previous run linger.
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(ep, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    return error(Code::kUnavailable, "Cannot listen on " + options_.config->host + ":" +
                                         std::to_string(options_.config->port) + ": " + ec.message());
  // The actual port, which matters when the configured port is 0.
  unsigned short port = acceptor_.local_endpoint().port();
  accept();
  return port;
}

void HttpServer::accept() {
  // Each accepted socket gets its own strand, which its session's handlers run on.
  acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      // Out of descriptors (or another passing failure): wait before trying again instead of spinning;
      // the open connections keep being served meanwhile.
      if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
      // Doubles between 10 ms and 1 s: 0 becomes 10, then 20, 40 … 640, then 1000 ms.
      backoff_ = std::min(std::chrono::milliseconds(1000), std::max(std::chrono::milliseconds(10), backoff_ * 2));
      return accept_later();
    }
    backoff_ = std::chrono::milliseconds(0);
    beast::error_code ignored;
    auto remote = socket.remote_endpoint(ignored);
    // When the peer address cannot be read, the empty string is used, so all such connections
    // share one per-address count.
    if (auto slot = counter_->take(ignored ? std::string() : remote.address().to_string())) {
      // Disables Nagle's algorithm so small responses and frames go out without delay.
      socket.set_option(tcp::no_delay(true), ignored);
      std::make_shared<HttpSession>(std::move(socket), options_, std::move(slot))->run();
    } else {
      socket.close(ignored);  // over a connection limit: refused at once
    }
    // Keeps one accept pending while the acceptor is open.
    if (acceptor_.is_open()) accept();
  });
}

void HttpServer::accept_later() {
  // Waits on the acceptor's strand, then accepts again unless the acceptor was closed meanwhile.
  retry_.expires_after(backoff_);
  retry_.async_wait([this](beast::error_code ec) {
    if (!ec && acceptor_.is_open()) accept();
  });
}

}  // namespace uvo::backend
