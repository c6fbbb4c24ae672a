#pragma once
// The account store in the PostgreSQL database several nodes share: an account created, a refresh token
// revoked or a reset code used through one node holds on every other node at once.
#include <memory>
#include <string>

#include "uvo/auth/account_store.h"
#include "uvo/postgres/pool.h"

namespace uvo::auth {

// Opens the account store on the database at `url` (schema migrated first), with its own small pool.
backend::Result<std::unique_ptr<AccountStore>> open_pg_account_store(const std::string& url);

}  // namespace uvo::auth
