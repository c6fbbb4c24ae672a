#include "store_testing.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "store_sqlite.h"
#include "test_cluster.h"
#include "uvo/postgres/store_engine.h"

namespace uvo::backend::testing {
namespace {

// A PostgreSQL store that owns the database it runs on, dropped after the store has closed.
class OwnDatabaseStore final : public Store {
 public:
  OwnDatabaseStore(std::unique_ptr<postgres::testing::TestDatabase> db, std::unique_ptr<Store> store)
      : db_(std::move(db)), store_(std::move(store)) {}
  ~OwnDatabaseStore() override { store_.reset(); }
  StoreReader& reader() override { return store_->reader(); }
  void commit_async(std::vector<Write> writes, WriteCheck check,
                    std::function<void(Result<CommitResult>)> done) override {
    store_->commit_async(std::move(writes), std::move(check), std::move(done));
  }
  Result<int64_t> count_in_write(const std::string& collection) override { return store_->count_in_write(collection); }
  void set_change_listener(std::function<void(ChangeBatch)> listener) override {
    store_->set_change_listener(std::move(listener));
  }
  void set_gap_listener(std::function<void()> listener) override { store_->set_gap_listener(std::move(listener)); }
  const std::vector<CompositeIndex>& composites() const override { return store_->composites(); }

 private:
  std::unique_ptr<postgres::testing::TestDatabase> db_;
  std::unique_ptr<Store> store_;
};

}  // namespace

bool on_postgres() {
  const char* engine = std::getenv("UVO_TEST_DATABASE");
  return engine && std::string_view(engine) == "postgresql";
}

Result<std::unique_ptr<Store>> open_test_store(const std::string& data_dir, std::vector<CompositeIndex> composites) {
  if (!on_postgres()) {
    auto store = SqliteStore::open(data_dir, std::move(composites));
    if (!store.ok()) return store.status();
    return std::unique_ptr<Store>(std::move(store.value()));
  }
  auto db = std::make_unique<postgres::testing::TestDatabase>();
  if (!db->status().ok()) return db->status();
  postgres::StoreEngineOptions options;
  options.pool_size = 8;
  auto store = postgres::PgStore::open(db->url(), std::move(composites), options);
  if (!store.ok()) return store.status();
  return std::unique_ptr<Store>(std::make_unique<OwnDatabaseStore>(std::move(db), std::move(store.value())));
}

std::vector<std::string> test_server_database_args(const std::string& data_dir) {
  if (!on_postgres()) return {};
  static std::mutex mu;
  // Kept while the test program runs (servers started again on a folder find their documents) and left to the
  // throw-away cluster at its end: servers of the program may still be stopping then.
  static auto* databases = new std::map<std::string, std::unique_ptr<postgres::testing::TestDatabase>>();
  std::lock_guard lock(mu);
  auto& db = (*databases)[data_dir];
  if (!db) db = std::make_unique<postgres::testing::TestDatabase>();
  if (!db->status().ok()) return {"--database", "postgresql://unavailable-test-cluster/"};
  // Every node of a shared database must be given the same secret for the keys kept there.
  return {"--database", db->url(), "--key-secret", "test-servers-share-this-key-secret-0123456789"};
}

}  // namespace uvo::backend::testing
