#include "uvo/postgres/store_engine.h"

// GCC 12 reports a false maybe-uninitialized inside std::variant moves of Result<CommitResult>.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <algorithm>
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

// One step of a commit's way to the listener, for --log-level debug.
void trace_step(const char* step, int64_t seq) {
  std::cerr << "uvo-backend: pg " << step << " seq=" << seq << " at_us=" << wall_clock_us() << "\n";
}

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
  store->committer_ = std::thread([raw = store.get()] { raw->commit_loop(); });
  store->follower_ = std::thread([raw = store.get()] { raw->follow_loop(); });
  return store;
}

PgStore::~PgStore() {
  stopping_ = true;
  { std::lock_guard lock(queue_mu_); }
  queue_cv_.notify_all();
  if (committer_.joinable()) committer_.join();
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
  {
    std::lock_guard lock(queue_mu_);
    queue_.push_back(Pending{std::move(writes), std::move(check), std::move(done)});
  }
  queue_cv_.notify_one();
}

void PgStore::commit_loop() {
  std::vector<Pending> taken;
  std::vector<GroupCommit> group;
  while (true) {
    taken.clear();
    {
      std::unique_lock lock(queue_mu_);
      queue_cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, nothing left
      const size_t n = std::min(queue_.size(), std::max<size_t>(1, options_.max_group));
      for (size_t i = 0; i < n; ++i) {
        taken.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    group.clear();
    group.resize(taken.size());
    for (size_t i = 0; i < taken.size(); ++i) {
      group[i].writes = std::move(taken[i].writes);
      group[i].check = std::move(taken[i].check);
    }
    docs_->commit_group(group);
    // This node's commits go to the listener now, behind any earlier number still on its way.
    {
      std::lock_guard lock(listener_mu_);
      for (auto& c : group) {
        if (c.seq <= 0 || c.seq <= delivered_.load()) continue;
        if (options_.trace) trace_step("committed", c.seq);
        ready_.emplace(c.seq, std::make_shared<const std::vector<backend::Change>>(std::move(c.changes)));
      }
      deliver_ready();
    }
    // Acknowledged once the commit's changes went to the listener.
    std::vector<std::pair<std::function<void(Result<CommitResult>)>, Result<CommitResult>>> now;
    {
      std::lock_guard lock(ack_mu_);
      const int64_t delivered = delivered_.load();
      for (size_t i = 0; i < group.size(); ++i) {
        auto& c = group[i];
        if (!c.result.ok() || c.seq == 0 || c.seq <= delivered) {
          now.emplace_back(std::move(taken[i].done), std::move(c.result));
        } else {
          waiting_.emplace(
              c.seq, Waiting{std::move(c.result.value()), std::move(taken[i].done), std::chrono::steady_clock::now()});
        }
      }
    }
    for (auto& [done, result] : now) done(std::move(result));
    acknowledge_delivered(false);
  }
}

void PgStore::deliver_ready() {
  while (!ready_.empty()) {
    auto first = ready_.begin();
    const int64_t next = delivered_.load() + 1;
    if (first->first < next) {
      ready_.erase(first);  // delivered meanwhile (from the log or an announcement)
      continue;
    }
    if (first->first > next) return;  // a number still on its way
    if (listener_ && first->second && !first->second->empty()) listener_(first->second);
    delivered_ = next;
    if (options_.trace) trace_step("delivered", next);
    ready_.erase(first);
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
      {
        std::lock_guard lock(listener_mu_);
        if (delivered_.load() == from) {
          delivered_ = std::max(from, last.value());
          std::cerr << "uvo-backend: the change log was trimmed past commit " << from
                    << "; live queries are read afresh\n";
          if (gap_listener_) gap_listener_();
          deliver_ready();
        }
      }
      acknowledge_delivered(false);
      continue;
    }
    if (options_.trace && !commits->empty()) trace_step("read", commits->back().seq);
    const bool more = commits->size() >= kCatchUpPage;
    {
      std::lock_guard lock(listener_mu_);
      for (auto& c : commits.value()) {
        if (c.seq <= delivered_.load()) continue;
        ready_[c.seq] = std::make_shared<const std::vector<backend::Change>>(std::move(c.changes));
      }
      deliver_ready();
    }
    acknowledge_delivered(false);
    if (!more) return true;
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
  bool behind = true;  // the log must be read before the announcements can be relied on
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
      behind = true;
    }
    if (behind) {
      if (!catch_up()) {
        acknowledge_delivered(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      behind = false;
    }
    trim_log();
    auto announced = listening->wait(static_cast<int>(options_.poll.count()));
    if (!announced.ok()) {
      listening.reset();
      continue;
    }
    // Quiet for a while: the log is read anyway, in case an announcement was missed.
    if (announced->empty()) behind = true;
    // The announced changes, decoded before the listeners are held up.
    std::vector<std::pair<int64_t, ChangeBatch>> known;
    for (auto& a : announced.value()) {
      if (options_.trace) trace_step("announced", a.seq);
      if (a.seq <= delivered_.load()) continue;
      std::optional<std::vector<backend::Change>> changes;
      if (a.changes) {
        auto decoded = decode_changes(*a.changes);
        if (decoded.ok()) changes = std::move(decoded.value());
      }
      if (!changes) {
        behind = true;  // too large to announce (or unreadable): the log has it
        continue;
      }
      known.emplace_back(a.seq, std::make_shared<const std::vector<backend::Change>>(std::move(*changes)));
    }
    {
      std::lock_guard lock(listener_mu_);
      for (auto& [seq, batch] : known) {
        if (seq > delivered_.load()) ready_.emplace(seq, std::move(batch));
      }
      deliver_ready();
      // A number missing before known ones: it is committed (numbers become visible in order) and in the log.
      if (!ready_.empty()) behind = true;
    }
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
  StoreEngineOptions options;
  options.trace = config.log_level == "debug";
  auto store = PgStore::open(database, std::move(composites), options);
  if (!store.ok()) {
    return backend::error(store.status().code, "Cannot open the PostgreSQL store at " + redact_url(database) + ": " +
                                                   store.status().message);
  }
  return std::unique_ptr<backend::Store>(std::move(store.value()));
}

}  // namespace uvo::postgres
