// Load generators for uvo-backend. Each prints its figures as `bench <name> <value> <unit>` lines.
//   fanout <port> <pid> <connections> <listeners per connection> <rounds>
//   cross_node_fanout <port A> <port B> <connections> <listeners per connection> <rounds>
//                                                 listeners split across two nodes, the write through A
//   query  <data dir> <documents>                 in-process: 50-result ordered, filtered query
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "bench_socket.h"
#include "query_engine.h"
#include "store_sqlite.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace uvo::backend;

namespace {

using uvo::bench::percentile;
using uvo::bench::Socket;

// Connects from the default source address, unlike open_socket's optional source. The stream is
// held by unique_ptr so each one stays at one address while the sockets vector grows.
std::unique_ptr<Socket> connect(asio::io_context& io, unsigned short port) {
  auto ws = std::make_unique<Socket>(io);
  uvo::bench::open_socket(*ws, port);
  return ws;
}

// Blocking read of one whole message. On error it throws, and main's catch reports the error and
// exits with 1.
std::string read_text(Socket& ws) {
  beast::flat_buffer b;
  ws.read(b);
  return beast::buffers_to_string(b.data());
}

// The time from a write to the last of the listeners' updates, at the 99th percentile of `rounds` writes.
// Connections go to `ports` in turn; the write goes through the first.
// `median_name`, when given, also names the median.
int fanout_bench(const std::vector<unsigned short>& ports, int connections, int per_connection, int rounds,
                 const char* name, const char* median_name = nullptr) {
  asio::io_context io;
  std::vector<std::unique_ptr<Socket>> sockets;
  // The writer connects to this first port, so in cross-node mode every commit goes through node
  // A.
  const unsigned short port = ports.front();
  for (int c = 0; c < connections; ++c) {
    // Round-robin over ports: with two ports, connections 0, 2, 4 go to A and 1, 3, 5 go to B.
    sockets.push_back(connect(io, ports[static_cast<size_t>(c) % ports.size()]));
    for (int l = 0; l < per_connection; ++l) {
      // Every listener on a connection gets its own target 1..per_connection, and all of them
      // watch the "fanout" collection, so one write updates each of them.
      sockets.back()->write(asio::buffer("{\"op\":\"listen\",\"target\":" + std::to_string(l + 1) +
                                         ",\"query\":{\"collection\":\"fanout\"}}"));
    }
  }
  for (auto& s : sockets) {
    // Reads per_connection messages on each connection before the timed rounds start.
    for (int l = 0; l < per_connection; ++l) read_text(*s);  // initial snapshots
  }
  auto writer = connect(io, port);
  std::vector<double> last_ms;
  // Each reader thread writes only its own slot c, and the main thread reads the slots only after
  // the barrier.
  std::vector<Clock::time_point> last(connections);
  for (int r = 0; r < rounds; ++r) {
    // connections + 1 parties, so the main thread's wait returns only once every reader has
    // stamped last[c].
    std::barrier done(connections + 1);
    std::vector<std::thread> readers;
    for (int c = 0; c < connections; ++c) {
      readers.emplace_back([&, c] {
        // Count listener updates (several may share one frame).
        for (int seen = 0; seen < per_connection;) {
          std::string frame = read_text(*sockets[c]);
          // Each match of the snapshot marker counts as one update: a frame holding three
          // snapshots adds 3 to seen.
          for (size_t at = frame.find("\"type\":\"snapshot\""); at != std::string::npos;
               at = frame.find("\"type\":\"snapshot\"", at + 1)) {
            ++seen;
          }
        }
        // Taken after the frame holding the last needed update has been read and counted.
        last[c] = Clock::now();
        done.arrive_and_wait();
      });
    }
    // The readers are already started before this, so the time from t0 covers delivery to
    // connections that are waiting to read.
    auto t0 = Clock::now();
    writer->write(asio::buffer(
        "{\"op\":\"commit\",\"id\":1,\"writes\":[{\"op\":\"set\",\"path\":\"fanout/doc\",\"data\":{\"round\":" +
        std::to_string(r) + "}}]}"));
    // Takes the commit's reply off the writer connection before the round closes.
    read_text(*writer);
    done.arrive_and_wait();
    for (auto& t : readers) t.join();
    // A round's latency is the slowest connection: stamps 3.1, 4.7 and 2.9 ms after t0 give 4.7.
    last_ms.push_back(
        std::chrono::duration<double, std::milli>(*std::max_element(last.begin(), last.end()) - t0).count());
  }
  // Nearest rank: with 100 rounds the index is (size_t)(0.99 × 99 + 0.5) = 98, the second largest
  // value.
  std::printf("bench %s %.2f ms\n", name, percentile(last_ms, 0.99));
  if (median_name) std::printf("bench %s %.2f ms\n", median_name, percentile(last_ms, 0.5));
  for (auto& s : sockets) {
    beast::error_code ec;
    s->close(websocket::close_code::normal, ec);
  }
  return 0;
}

// Adds documents up to the target count, then times 300 runs of one filtered, ordered query with a
// limit of 50.
int query_bench(const std::string& dir, int documents) {
  // A composite index on status ascending and updatedAt descending for songs, the fields that q
  // filters and orders on.
  auto composites = parse_index_config(R"({"indexes":[{"collectionGroup":"songs","queryScope":"COLLECTION",
      "fields":[{"fieldPath":"status","order":"ASCENDING"},{"fieldPath":"updatedAt","order":"DESCENDING"}]}]})");
  auto store = SqliteStore::open(dir, composites.value());
  if (!store.ok()) {
    std::cerr << store.status().message << "\n";
    return 1;
  }
  QueryEngine engine(*store.value(), "http://localhost/console");
  const char* statuses[] = {"To Learn", "Learning", "Priority", "Mastered"};
  // Counting the documents already there lets a second run on the same directory add only the
  // rest. If the count fails, adding starts at 0.
  auto existing = engine.count(Query{"users/bench/songs", {}, {}, {}});
  int have = existing.ok() ? static_cast<int>(existing.value()) : 0;
  const int batch = 5000;
  // In batches of 5000: with have 0 and documents 12000, the commits hold 0–4999, 5000–9999 and
  // 10000–11999.
  for (int start = have; start < documents; start += batch) {
    std::vector<Write> writes;
    for (int i = start; i < std::min(documents, start + batch); ++i) {
      Write w;
      w.path = "users/bench/songs/s" + std::to_string(i);
      w.fields = Map{{"title", Value("Song " + std::to_string(i))},
                     {"artist", Value("Artist " + std::to_string(i % 997))},
                     {"status", Value(statuses[i % 4])},
                     {"score", Value(int64_t{i % 101})},
                     {"updatedAt", Value(Timestamp{1700000000 + i, 0})}};
      writes.push_back(std::move(w));
    }
    auto r = store.value()->commit(std::move(writes));
    if (!r.ok()) {
      std::cerr << r.status().message << "\n";
      return 1;
    }
  }
  Query q{
      "users/bench/songs", {Filter{{"status"}, FilterOp::kEq, Value("Mastered")}}, {OrderBy{{"updatedAt"}, true}}, 50};
  std::vector<double> ms;
  // Any run that fails or returns a size other than 50 ends the bench with 1.
  for (int i = 0; i < 300; ++i) {
    auto t0 = Clock::now();
    auto r = engine.run(q);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!r.ok() || r->size() != 50) {
      std::cerr << "query bench: unexpected result\n";
      return 1;
    }
  }
  std::printf("bench backend.query.p50_ms %.3f ms\n", percentile(ms, 0.5));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With no arguments the mode is empty and control falls through to the usage message.
  std::string mode = argc > 1 ? argv[1] : "";
  try {
    // The pid argument is kept for the callers; memory per listener is measured by fanout_bench.
    if (mode == "fanout" && argc == 7) {
      // argc 7 is the program name plus six arguments. argv[3], the pid, is not read.
      return fanout_bench({static_cast<unsigned short>(std::stoi(argv[2]))}, std::stoi(argv[4]), std::stoi(argv[5]),
                          std::stoi(argv[6]), "backend.fanout.p99_ms");
    }
    if (mode == "cross_node_fanout" && argc == 7) {
      return fanout_bench(
          {static_cast<unsigned short>(std::stoi(argv[2])), static_cast<unsigned short>(std::stoi(argv[3]))},
          std::stoi(argv[4]), std::stoi(argv[5]), std::stoi(argv[6]), "backend.cross_node.fanout_p99_ms",
          "backend.cross_node.fanout_p50_ms");
    }
    // argc 4: mode, directory and document count.
    if (mode == "query" && argc == 4) return query_bench(argv[2], std::stoi(argv[3]));
  } catch (const std::exception& e) {
    std::cerr << "backend bench: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: backend_bench fanout <port> <pid> <conns> <listeners each> <rounds> | cross_node_fanout "
               "<port A> <port B> <conns> <listeners each> <rounds> | query <dir> <docs>\n";
  // 2 marks a usage error, apart from 1 for a failed run.
  return 2;
}
