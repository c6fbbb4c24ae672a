#pragma once
// The account store: accounts, linked sign-in identities, refresh tokens and reset codes, in SQLite.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "uvo/backend/status.h"

struct sqlite3;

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

// Thread-safe store over one SQLite database file.
class AccountStore {
 public:
  // Opens (and creates or migrates) the database at `file`.
  static backend::Result<std::unique_ptr<AccountStore>> open(const std::filesystem::path& file);
  ~AccountStore();

  // Inserts a new account; "auth/email-already-in-use" when the e-mail is taken.
  backend::Status create(const Account& account);
  // Replaces every stored field of the account `account.uid`.
  backend::Status update(const Account& account);
  // Removes the account with its identities, refresh tokens and reset codes.
  backend::Status remove(const std::string& uid);

  std::optional<Account> by_uid(const std::string& uid);
  std::optional<Account> by_email(const std::string& email);
  // The account linked to `subject` of the identity provider `provider` ("google.com", "apple.com").
  std::optional<Account> by_identity(const std::string& provider, const std::string& subject);
  // Every account, by creation time.
  std::vector<Account> list();
  // Links a provider identity to an account.
  backend::Status link_identity(const std::string& provider, const std::string& subject, const std::string& uid);
  // The providers linked to an account ("password" is not stored here).
  std::vector<std::string> identities_of(const std::string& uid);

  // Stores a refresh token digest.
  backend::Status put_refresh(const std::string& digest, const RefreshRecord& record);
  // The record of a refresh token digest, if stored.
  std::optional<RefreshRecord> get_refresh(const std::string& digest);
  // Forgets one refresh token.
  void drop_refresh(const std::string& digest);
  // Forgets every refresh token of an account.
  void drop_refresh_for(const std::string& uid);

  // Stores a reset code digest.
  backend::Status put_reset(const std::string& digest, const ResetRecord& record);
  // Removes and returns the reset code's record: a code can be used once.
  std::optional<ResetRecord> take_reset(const std::string& digest);
  // The reset code's record, left in place.
  std::optional<ResetRecord> peek_reset(const std::string& digest);

 private:
  explicit AccountStore(sqlite3* db) : db_(db) {}
  backend::Status exec(const char* sql);
  std::mutex mu_;
  sqlite3* db_;
};

}  // namespace uvo::auth
