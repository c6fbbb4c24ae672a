// The libpq connection and pool against a real PostgreSQL.
#include "uvo/postgres/connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "test_cluster.h"
#include "uvo/postgres/pool.h"

namespace uvo::postgres {
namespace {

using backend::Code;

class PostgresConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.status().ok()) << db_.status().message;
    auto c = Connection::open(db_.url());
    ASSERT_TRUE(c.ok()) << c.status().message;
    conn_ = std::move(c.value());
  }
  testing::TestDatabase db_;
  std::unique_ptr<Connection> conn_;
};

TEST_F(PostgresConnection, ValuesTravelAsParametersUnchanged) {
  const std::string hostile = "x'); DROP TABLE t; -- \"\\ é";
  ASSERT_TRUE(conn_->run("CREATE TABLE t (s text, b bytea)").ok());
  const std::string raw("\0\x01\xff'\"\\", 6);
  ASSERT_TRUE(conn_->run("INSERT INTO t VALUES ($1, $2)", {text(hostile), bytes(raw)}).ok());
  auto rows = conn_->query("SELECT s, b, octet_length(b) FROM t");
  ASSERT_TRUE(rows.ok()) << rows.status().message;
  ASSERT_EQ(rows->size(), 1);
  EXPECT_EQ(rows->bytes(0, 0), hostile);
  EXPECT_EQ(rows->bytes(0, 1), raw);
  EXPECT_EQ(rows->integer(0, 2), 6);
  // The table is still there: the text was data, not SQL.
  EXPECT_TRUE(conn_->run("SELECT count(*) FROM t").ok());
}

TEST_F(PostgresConnection, ArrayParametersKeepEveryByte) {
  const std::vector<std::string> byte_values = {std::string("\0a", 2), "\"}{,\\", "", std::string(1, '\xff')};
  auto rows = conn_->query("SELECT v FROM unnest($1::bytea[]) WITH ORDINALITY AS u(v, n) ORDER BY n",
                           {text(bytea_array(byte_values))});
  ASSERT_TRUE(rows.ok()) << rows.status().message;
  ASSERT_EQ(rows->size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows->bytes(i, 0), byte_values[i]) << i;

  const std::vector<std::string> texts = {"a\"b", "c\\d", "{e,f}", "NULL", " g "};
  rows =
      conn_->query("SELECT v FROM unnest($1::text[]) WITH ORDINALITY AS u(v, n) ORDER BY n", {text(text_array(texts))});
  ASSERT_TRUE(rows.ok()) << rows.status().message;
  ASSERT_EQ(rows->size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(rows->is_null(i, 0)) << i;
    EXPECT_EQ(rows->bytes(i, 0), texts[i]) << i;
  }
}

TEST_F(PostgresConnection, IntegersNullsAndBooleansDecode) {
  auto rows = conn_->query("SELECT $1::bigint, $2::int, (-3)::smallint, NULL::bigint, true, false",
                           {integer(-9007199254740993LL), integer(2147483647)});
  ASSERT_TRUE(rows.ok()) << rows.status().message;
  EXPECT_EQ(rows->integer(0, 0), -9007199254740993LL);
  EXPECT_EQ(rows->integer(0, 1), 2147483647);
  EXPECT_EQ(rows->integer(0, 2), -3);
  EXPECT_TRUE(rows->is_null(0, 3));
  EXPECT_TRUE(rows->boolean(0, 4));
  EXPECT_FALSE(rows->boolean(0, 5));
}

TEST_F(PostgresConnection, TextWithANulByteIsRefused) {
  auto r = conn_->query("SELECT $1::text", {text(std::string("a\0b", 3))});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code, Code::kInvalidArgument);
}

TEST_F(PostgresConnection, ErrorsCarryTheirCodes) {
  ASSERT_TRUE(conn_->run("CREATE TABLE u (id int PRIMARY KEY)").ok());
  ASSERT_TRUE(conn_->run("INSERT INTO u VALUES (1)").ok());
  auto dup = conn_->run("INSERT INTO u VALUES (1)");
  EXPECT_EQ(dup.code, Code::kAlreadyExists) << dup.message;
  auto syntax = conn_->run("SELEC 1");
  EXPECT_EQ(syntax.code, Code::kInternal) << syntax.message;
  auto bad_value = conn_->run("SELECT $1::int", {text("twelve")});
  EXPECT_EQ(bad_value.code, Code::kInvalidArgument) << bad_value.message;
}

TEST_F(PostgresConnection, ADeadlockIsAbortedForTheLoser) {
  ASSERT_TRUE(conn_->run("CREATE TABLE d (id int PRIMARY KEY, v int)").ok());
  ASSERT_TRUE(conn_->run("INSERT INTO d VALUES (1, 0), (2, 0)").ok());
  auto other = Connection::open(db_.url());
  ASSERT_TRUE(other.ok());
  Connection& b = *other.value();
  ASSERT_TRUE(conn_->run("BEGIN").ok());
  ASSERT_TRUE(b.run("BEGIN").ok());
  ASSERT_TRUE(conn_->run("UPDATE d SET v = 1 WHERE id = 1").ok());
  ASSERT_TRUE(b.run("UPDATE d SET v = 1 WHERE id = 2").ok());
  Status second;
  std::thread t([&] { second = b.run("UPDATE d SET v = 2 WHERE id = 1"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Status first = conn_->run("UPDATE d SET v = 2 WHERE id = 2");
  if (first.ok()) (void)conn_->run("COMMIT");
  t.join();
  if (second.ok()) (void)b.run("COMMIT");
  // Exactly one of the two lost the deadlock, and it says so with aborted (retry).
  EXPECT_NE(first.ok(), second.ok());
  const Status& lost = first.ok() ? second : first;
  EXPECT_EQ(lost.code, Code::kAborted) << lost.message;
  (void)conn_->run("ROLLBACK");
  (void)b.run("ROLLBACK");
}

TEST_F(PostgresConnection, ALostConnectionIsUnavailable) {
  auto killer = Connection::open(db_.url());
  ASSERT_TRUE(killer.ok());
  const int pid = conn_->backend_pid();
  ASSERT_TRUE(killer.value()->run("SELECT pg_terminate_backend($1)", {integer(pid)}).ok());
  auto r = conn_->run("SELECT 1");
  // The first statement after the server closed the connection may fail as "terminated by administrator"
  // or as a closed socket: both are unavailable.
  EXPECT_EQ(r.code, Code::kUnavailable) << r.message;
  EXPECT_FALSE(conn_->healthy());
}

TEST(PostgresConnect, RefusedConnectionsAreUnavailableAndHideThePassword) {
  auto url = testing::cluster_url();
  ASSERT_TRUE(url.ok()) << url.status().message;
  // The right server with a wrong password.
  std::string wrong = url.value();
  const size_t at = wrong.find('@');
  const size_t colon = wrong.find(':', std::string("postgresql://").size());
  wrong = wrong.substr(0, colon + 1) + "not-the-password-x9" + wrong.substr(at);
  auto r = Connection::open(wrong);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code, Code::kUnavailable);
  EXPECT_EQ(r.status().message.find("not-the-password-x9"), std::string::npos) << r.status().message;
  // Nothing listening (port 1 on loopback).
  r = Connection::open("postgresql://uvo:secret-y7@127.0.0.1:1/postgres?connect_timeout=5");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code, Code::kUnavailable);
  EXPECT_EQ(r.status().message.find("secret-y7"), std::string::npos) << r.status().message;
}

TEST(PostgresUrls, RecognisedAndRedacted) {
  EXPECT_TRUE(is_postgres_url("postgresql://h/db"));
  EXPECT_TRUE(is_postgres_url("postgres://u@h/db"));
  EXPECT_FALSE(is_postgres_url("sqlite:///x"));
  EXPECT_FALSE(is_postgres_url(""));
  EXPECT_EQ(redact_url("postgresql://u:pw@h:5432/db"), "postgresql://u:***@h:5432/db");
  EXPECT_EQ(redact_url("postgresql://u@h/db"), "postgresql://u@h/db");
  EXPECT_EQ(redact_url("postgresql://h:5432/db"), "postgresql://h:5432/db");
}

TEST_F(PostgresConnection, PoolLendsAtMostItsSizeAndReplacesBrokenConnections) {
  ConnectionPool pool(db_.url(), 2, std::chrono::milliseconds(300));
  auto a = pool.acquire();
  auto b = pool.acquire();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE((*a)->backend_pid(), (*b)->backend_pid());
  auto c = pool.acquire();  // none left: waits, then gives up
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.status().code, Code::kUnavailable);
  EXPECT_EQ(pool.open_count(), 2u);

  // A connection that breaks while lent is not lent again.
  const int broken_pid = (*a)->backend_pid();
  ASSERT_TRUE(conn_->run("SELECT pg_terminate_backend($1)", {integer(broken_pid)}).ok());
  (void)(*a)->run("SELECT 1");
  { auto gone = std::move(a.value()); }
  EXPECT_EQ(pool.open_count(), 1u);
  auto d = pool.acquire();
  ASSERT_TRUE(d.ok()) << d.status().message;
  EXPECT_NE((*d)->backend_pid(), broken_pid);
  EXPECT_TRUE((*d)->run("SELECT 1").ok());

  // A connection handed back inside a transaction is rolled back, not lent half-done.
  ASSERT_TRUE((*d)->run("BEGIN").ok());
  ASSERT_TRUE((*d)->run("CREATE TABLE half_done (x int)").ok());
  { auto back = std::move(d.value()); }
  auto e = pool.acquire();
  ASSERT_TRUE(e.ok());
  EXPECT_FALSE((*e)->in_transaction());
  auto exists = (*e)->query("SELECT to_regclass('half_done') IS NOT NULL");
  ASSERT_TRUE(exists.ok());
  EXPECT_FALSE(exists->boolean(0, 0));
}

TEST_F(PostgresConnection, PoolConnectionsCommitSynchronously) {
  ConnectionPool pool(db_.url(), 1);
  auto lease = pool.acquire();
  ASSERT_TRUE(lease.ok());
  auto rows = (*lease)->query("SELECT current_setting('synchronous_commit'), current_setting('fsync')");
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->bytes(0, 0), "on");
  EXPECT_EQ(rows->bytes(0, 1), "on");
}

}  // namespace
}  // namespace uvo::postgres
