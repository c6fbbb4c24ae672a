#include "uvo/postgres/store_engine.h"

// GCC 12 reports a false maybe-uninitialized inside std::variant moves of Result<CommitResult>.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <iostream>
#include <unordered_map>

#include "store_sqlite.h"
#include "uvo/postgres/module.h"
#include "wall_clock.h"

namespace uvo::postgres {
namespace {

using backend::ChangeBatch;
using backend::CommitResult;
using backend::Document;
using backend::Write;

constexpr size_t kCatchUpPage = 512;

// One thread's reads: a pooled connection per read, or one held from begin() to end() so the reads in
// between see one snapshot.
class PgStoreReader final : public backend::StoreReader {
 public:
  explicit PgStoreReader(PgDocumentStore& docs) : docs_(docs) {}
  Result<std::optional<Document>> get(const std::string& path) override {
    return with_reader([&](PgReader& r) { return r.get(path); });
  }
  void begin() override {
    held_.reset();
    auto r = docs_.reader();
    if (!r.ok()) return;  // the reads go one by one on connections of their own
    if (r.value()->begin().ok()) held_ = std::move(r.value());
  }
  void end() override {
    if (held_) (void)held_->end();
    held_.reset();
  }
  Status scan_index(const std::string& lower, const std::string& upper, bool reverse,
                    const std::function<bool(const std::string&, const std::string&)>& visit) override {
    return with_reader([&](PgReader& r) { return r.scan_index(lower, upper, reverse, visit); });
  }
  Result<std::optional<std::pair<std::string, std::string>>> next_index(const std::string& after,
                                                                        const std::string& upper) override {
    return with_reader([&](PgReader& r) { return r.next_index(after, upper); });
  }
  Status scan_collection(const std::string& collection, bool reverse,
                         const std::function<bool(const std::string&)>& visit) override {
    return with_reader([&](PgReader& r) { return r.scan_collection(collection, reverse, visit); });
  }

 private:
  template <typename F>
  auto with_reader(F&& f) -> decltype(f(std::declval<PgReader&>())) {
    if (held_) return f(*held_);
    auto r = docs_.reader();
    if (!r.ok()) return r.status();
    return f(*r.value());
  }
  PgDocumentStore& docs_;
  std::unique_ptr<PgReader> held_;
};

std::atomic<uint64_t> next_store_id{1};

}  // namespace

Result<std::unique_ptr<PgStore>> PgStore::open(const std::string& url, std::vector<backend::CompositeIndex> composites,
                                               StoreEngineOptions options) {
  std::unique_ptr<PgStore> store(new PgStore(url, options));
  store->id_ = next_store_id++;
  auto docs = PgDocumentStore::open(url, std::move(composites), options.pool_size);
  if (!docs.ok()) return docs.status();
  store->docs_ = std::move(docs.value());
  // A node starts with no listeners: it follows the log from the newest commit on.
  auto last = store->docs_->last_sequence();
  if (!last.ok()) return last.status();
  store->delivered_ = last.value();
  for (size_t i = 0; i < std::max<size_t>(1, options.commit_threads); ++i) {
    store->lanes_.push_back(std::make_unique<Lane>());
  }
  for (auto& lane : store->lanes_) {
    lane->thread = std::thread([raw = store.get(), l = lane.get()] { raw->commit_loop(*l); });
  }
  store->follower_ = std::thread([raw = store.get()] { raw->follow_loop(); });
  return store;
}

PgStore::~PgStore() {
  stopping_ = true;
  for (auto& lane : lanes_) {
    { std::lock_guard lock(lane->mu); }
    lane->cv.notify_all();
  }
  for (auto& lane : lanes_) {
    if (lane->thread.joinable()) lane->thread.join();
  }
  if (follower_.joinable()) follower_.join();
  // Commits done but not yet seen in the log are durable: they are acknowledged now.
  acknowledge_delivered(true);
}

backend::StoreReader& PgStore::reader() {
  thread_local std::unordered_map<uint64_t, std::unique_ptr<PgStoreReader>> readers;
  auto& slot = readers[id_];
  if (!slot) slot = std::make_unique<PgStoreReader>(*docs_);
  return *slot;
}

void PgStore::set_change_listener(std::function<void(ChangeBatch)> listener) {
  std::lock_guard lock(listener_mu_);
  listener_ = std::move(listener);
}

void PgStore::set_gap_listener(std::function<void()> listener) {
  std::lock_guard lock(listener_mu_);
  gap_listener_ = std::move(listener);
}

Result<int64_t> PgStore::count_in_write(const std::string& collection) { return docs_->count_in_write(collection); }

void PgStore::commit_async(std::vector<Write> writes, WriteCheck check,
                           std::function<void(Result<CommitResult>)> done) {
  if (stopping_) {
    done(backend::error(Code::kUnavailable, "The server is shutting down."));
    return;
  }
  const size_t lane = writes.empty() ? 0 : std::hash<std::string>{}(writes.front().path) % lanes_.size();
  Lane& l = *lanes_[lane];
  {
    std::lock_guard lock(l.mu);
    l.queue.push_back(Pending{std::move(writes), std::move(check), std::move(done)});
  }
  l.cv.notify_one();
}

void PgStore::commit_loop(Lane& lane) {
  while (true) {
    Pending p;
    {
      std::unique_lock lock(lane.mu);
      lane.cv.wait(lock, [&] { return stopping_ || !lane.queue.empty(); });
      if (lane.queue.empty()) return;  // stopping, nothing left
      p = std::move(lane.queue.front());
      lane.queue.pop_front();
    }
    int64_t seq = 0;
    auto result = docs_->commit(std::move(p.writes), std::move(p.check), &seq);
    if (!result.ok() || seq == 0) {
      p.done(std::move(result));
      continue;
    }
    // Acknowledged once the follower has handed the commit's changes to the listener.
    std::unique_lock lock(ack_mu_);
    if (delivered_.load() >= seq) {
      lock.unlock();
      p.done(std::move(result));
    } else {
      waiting_.emplace(seq, Waiting{std::move(result.value()), std::move(p.done), std::chrono::steady_clock::now()});
    }
  }
}

void PgStore::acknowledge_delivered(bool all_late) {
  std::vector<Waiting> ready;
  {
    std::lock_guard lock(ack_mu_);
    const int64_t delivered = delivered_.load();
    const auto late = std::chrono::steady_clock::now() - options_.ack_wait;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (it->first <= delivered || all_late || it->second.since < late) {
        ready.push_back(std::move(it->second));
        it = waiting_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& w : ready) w.done(std::move(w.result));
}

bool PgStore::catch_up() {
  while (!stopping_) {
    const int64_t from = delivered_.load();
    auto commits = docs_->read_changes(from, kCatchUpPage);
    if (!commits.ok()) {
      if (commits.status().code != Code::kFailedPrecondition) return false;
      // Trimmed past our place: start again from the newest commit and let the listeners read afresh.
      auto last = docs_->last_sequence();
      if (!last.ok()) return false;
      delivered_ = last.value();
      std::cerr << "uvo-backend: the change log was trimmed past commit " << from << "; live queries are read afresh\n";
      {
        std::lock_guard lock(listener_mu_);
        if (gap_listener_) gap_listener_();
      }
      acknowledge_delivered(false);
      continue;
    }
    if (commits->empty()) return true;
    {
      std::lock_guard lock(listener_mu_);
      for (auto& c : commits.value()) {
        if (listener_ && !c.changes.empty()) {
          listener_(std::make_shared<const std::vector<backend::Change>>(std::move(c.changes)));
        }
        delivered_ = c.seq;
      }
    }
    acknowledge_delivered(false);
    if (commits->size() < kCatchUpPage) return true;
  }
  return true;
}

void PgStore::trim_log() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_trim_ < options_.trim_every) return;
  last_trim_ = now;
  auto last = docs_->last_sequence();
  if (!last.ok()) return;
  const int64_t through = last.value() - options_.log_keep_commits;
  if (through <= 0) return;
  const int64_t older_than =
      wall_clock_us() - std::chrono::duration_cast<std::chrono::microseconds>(options_.log_keep).count();
  (void)docs_->trim_changes(through, older_than);
}

void PgStore::follow_loop() {
  std::unique_ptr<CommitListener> listening;
  auto backoff = std::chrono::milliseconds(50);
  while (!stopping_) {
    if (!listening) {
      auto opened = CommitListener::open(url_);
      if (!opened.ok()) {
        acknowledge_delivered(false);
        std::this_thread::sleep_for(backoff);
        backoff = std::min(backoff * 2, std::chrono::milliseconds(250));
        continue;
      }
      listening = std::move(opened.value());
      backoff = std::chrono::milliseconds(50);
      // Listening again: whatever was committed while no announcement could arrive is in the log.
    }
    if (!catch_up()) {
      acknowledge_delivered(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    trim_log();
    auto announced = listening->wait(static_cast<int>(options_.poll.count()));
    if (!announced.ok()) listening.reset();
    acknowledge_delivered(false);
  }
}

Result<std::unique_ptr<backend::Store>> open_store(const backend::Config& config,
                                                   std::vector<backend::CompositeIndex> composites) {
  const std::string database = config.setting(kDatabaseSetting);
  if (database.empty()) {
    auto store = backend::SqliteStore::open(config.data_dir, std::move(composites));
    if (!store.ok()) return store.status();
    return std::unique_ptr<backend::Store>(std::move(store.value()));
  }
  if (!is_postgres_url(database)) {
    return backend::error(Code::kInvalidArgument,
                          "--database must be a postgresql:// address (or be left out for the embedded store)");
  }
  auto store = PgStore::open(database, std::move(composites));
  if (!store.ok()) {
    return backend::error(store.status().code, "Cannot open the PostgreSQL store at " + redact_url(database) + ": " +
                                                   store.status().message);
  }
  return std::unique_ptr<backend::Store>(std::move(store.value()));
}

}  // namespace uvo::postgres
