// `uvo-backend migrate` and the server's refusal of a PostgreSQL store, on the real program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_cluster.h"
#include "uvo/postgres/connection.h"
#include "uvo/postgres/migrations.h"

extern char** environ;

namespace uvo::postgres {
namespace {

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs uvo-backend with `args` (and `extra_env` added to this process's environment), capturing its output.
Outcome run_backend(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {}) {
  namespace fs = std::filesystem;
  static std::atomic<int> counter{0};
  const fs::path base =
      fs::temp_directory_path() / ("uvo-migrate-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  const std::string out_file = base.string() + ".out";
  const std::string err_file = base.string() + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_s = {UVO_BACKEND_BINARY};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("UVO_DATABASE=", 0) != 0) env_s.emplace_back(*e);
  }
  env_s.insert(env_s.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Outcome o;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  auto slurp = [](const std::string& f) {
    std::ifstream in(f);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  o.out = slurp(out_file);
  o.err = slurp(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  return o;
}

class MigrateCommand : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db_.status().ok()) << db_.status().message; }
  int version() {
    auto c = Connection::open(db_.url());
    EXPECT_TRUE(c.ok());
    auto v = schema_version(*c.value());
    return v.ok() ? v.value() : -1;
  }
  testing::TestDatabase db_;
};

TEST_F(MigrateCommand, CreatesTheSchemaThenFindsItUpToDate) {
  const int newest = store_migrations().back().version;
  auto first = run_backend({"migrate", "--database", db_.url()});
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, "Migrated the database schema from version 0 to version " + std::to_string(newest) + ".\n");
  EXPECT_EQ(version(), newest);
  // The setting may come from the environment, as the server's other settings do.
  auto second = run_backend({"migrate"}, {"UVO_DATABASE=" + db_.url()});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out, "The database schema is up to date (version " + std::to_string(newest) + ").\n");
}

TEST_F(MigrateCommand, TwoNodesMigratingAtOnceBothSucceedAndMigrateOnce) {
  Outcome a, b;
  std::thread ta([&] { a = run_backend({"migrate", "--database", db_.url()}); });
  std::thread tb([&] { b = run_backend({"migrate", "--database", db_.url()}); });
  ta.join();
  tb.join();
  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(b.exit_code, 0) << b.err;
  const bool a_did = a.out.find("Migrated") != std::string::npos;
  const bool b_did = b.out.find("Migrated") != std::string::npos;
  EXPECT_NE(a_did, b_did) << a.out << b.out;
  auto c = Connection::open(db_.url());
  ASSERT_TRUE(c.ok());
  auto rows = c.value()->query("SELECT count(*) FROM schema_version");
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->integer(0, 0), static_cast<int64_t>(store_migrations().size()));
}

TEST(MigrateCommandErrors, WithoutAReachableDatabaseItFailsClearly) {
  auto none = run_backend({"migrate"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_NE(none.err.find("migrate needs a PostgreSQL database"), std::string::npos) << none.err;

  auto unreachable = run_backend({"migrate", "--database", "postgresql://uvo:hidden-pw-3@127.0.0.1:1/x"});
  EXPECT_EQ(unreachable.exit_code, 1);
  EXPECT_NE(unreachable.err.find("Cannot connect to PostgreSQL"), std::string::npos) << unreachable.err;
  EXPECT_EQ(unreachable.err.find("hidden-pw-3"), std::string::npos) << unreachable.err;
}

TEST(ServerDatabaseSetting, AnUnreachableDatabaseStopsTheStartClearly) {
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("uvo-pg-refuse-" + std::to_string(::getpid()));
  fs::remove_all(data);
  for (bool from_env : {false, true}) {
    const std::string url = "postgresql://uvo:hidden-pw-4@127.0.0.1:1/uvo";
    std::vector<std::string> args = {"--data-dir", data.string(), "--address", "127.0.0.1:0"};
    std::vector<std::string> env;
    if (from_env) {
      env.push_back("UVO_DATABASE=" + url);
    } else {
      args.push_back("--database");
      args.push_back(url);
    }
    auto o = run_backend(args, env);
    EXPECT_EQ(o.exit_code, 1) << o.out << o.err;
    EXPECT_NE(o.err.find("uvo-backend: Cannot open the PostgreSQL store at postgresql://uvo:***@127.0.0.1:1/uvo"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("hidden-pw-4"), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("listening"), std::string::npos) << o.out;
  }
  // Something that is not a database address at all is a mistake too.
  auto bad = run_backend({"--data-dir", data.string(), "--address", "127.0.0.1:0", "--database", "mysql://x"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_NE(bad.err.find("--database must be a postgresql:// address"), std::string::npos) << bad.err;
  fs::remove_all(data);
}

}  // namespace
}  // namespace uvo::postgres
