#pragma once
// The role each account's first profile was created with, kept apart from the profile so that deleting
// and re-creating the profile cannot change it. One interface with two engines: a SQLite file of one
// node, or the PostgreSQL database several nodes share (the first role recorded by any node holds).
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "uvo/backend/status.h"

namespace uvo::rules {

// A thread-safe role ledger.
class RoleLedger {
 public:
  // Opens (creating, mode 0600) the ledger's SQLite file.
  static backend::Result<std::unique_ptr<RoleLedger>> open(const std::string& file);
  // Opens the ledger in the PostgreSQL database at `url` (schema migrated first).
  static backend::Result<std::unique_ptr<RoleLedger>> open_postgres(const std::string& url);
  virtual ~RoleLedger() = default;
  // The recorded role of `uid`, or "".
  virtual std::string role_of(const std::string& uid) const = 0;
  // Records `role` for `uid` unless one is recorded already.
  void record(const std::string& uid, const std::string& role);
  // True when nothing is recorded yet (a new ledger, to be filled from the existing profiles).
  virtual bool empty() const = 0;

 protected:
  // Stores `role` for `uid` unless one is stored; false when the store failed.
  virtual bool insert_if_absent(const std::string& uid, const std::string& role) = 0;

 private:
  mutable std::mutex mu_;
  // Accounts known to have a recorded role (every profile write asks to record one; the store is asked once).
  std::unordered_set<std::string> recorded_;
};

}  // namespace uvo::rules
