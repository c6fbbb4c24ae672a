#pragma once
// The account store: accounts, linked sign-in identities, refresh tokens and reset codes. One interface
// with two engines: a SQLite file of one node, or the PostgreSQL database several nodes share
// (pg_account_store.h).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/status.h"

namespace uvo::auth {

// One account. Times are seconds since the epoch.
struct Account {
  std::string uid;
  std::string email;  // lower-cased; empty when the account has none
  bool email_verified = false;
  std::string password_hash;  // empty for accounts without a password
  std::string display_name;
  std::string photo_url;
  bool disabled = false;
  int64_t created_at = 0;
  int64_t last_sign_in_at = 0;
  int64_t valid_after = 0;  // ID and refresh tokens issued before this are refused
};

// A stored refresh token (the token itself is never stored, only its digest).
struct RefreshRecord {
  std::string uid;
  std::string provider;
  int64_t auth_time = 0;
  int64_t expires_at = 0;
};

// A stored password-reset code.
struct ResetRecord {
  std::string uid;
  int64_t expires_at = 0;
};

// A thread-safe account store.
class AccountStore {
 public:
  // Opens (and creates or migrates) the SQLite database at `file`.
  static backend::Result<std::unique_ptr<AccountStore>> open(const std::filesystem::path& file);
  virtual ~AccountStore() = default;

  // Inserts a new account; "auth/email-already-in-use" when the e-mail is taken.
  virtual backend::Status create(const Account& account) = 0;
  // Replaces every stored field of the account `account.uid`.
  virtual backend::Status update(const Account& account) = 0;
  // Removes the account with its identities, refresh tokens and reset codes.
  virtual backend::Status remove(const std::string& uid) = 0;

  // The account with `uid`, or nullopt.
  virtual std::optional<Account> by_uid(const std::string& uid) = 0;
  // A number that changes whenever an account is updated or removed, through this store or by another
  // process on the same accounts; nullopt when the store cannot tell.
  virtual std::optional<uint64_t> change_generation() { return std::nullopt; }
  // The account with the (lower-cased) address `email`, or nullopt.
  virtual std::optional<Account> by_email(const std::string& email) = 0;
  // The account linked to `subject` of the identity provider `provider` ("google.com", "apple.com").
  virtual std::optional<Account> by_identity(const std::string& provider, const std::string& subject) = 0;
  // Every account, by creation time.
  virtual std::vector<Account> list() = 0;
  // Links a provider identity to an account.
  virtual backend::Status link_identity(const std::string& provider, const std::string& subject,
                                        const std::string& uid) = 0;
  // The providers linked to an account ("password" is not stored here).
  virtual std::vector<std::string> identities_of(const std::string& uid) = 0;

  // Stores a refresh token digest.
  virtual backend::Status put_refresh(const std::string& digest, const RefreshRecord& record) = 0;
  // The record of a refresh token digest, if stored.
  virtual std::optional<RefreshRecord> get_refresh(const std::string& digest) = 0;
  // Forgets one refresh token.
  virtual void drop_refresh(const std::string& digest) = 0;
  // Forgets every refresh token of an account.
  virtual void drop_refresh_for(const std::string& uid) = 0;

  // Stores a reset code digest.
  virtual backend::Status put_reset(const std::string& digest, const ResetRecord& record) = 0;
  // Removes and returns the reset code's record: a code can be used once.
  virtual std::optional<ResetRecord> take_reset(const std::string& digest) = 0;
  // The reset code's record, left in place.
  virtual std::optional<ResetRecord> peek_reset(const std::string& digest) = 0;
};

}  // namespace uvo::auth
