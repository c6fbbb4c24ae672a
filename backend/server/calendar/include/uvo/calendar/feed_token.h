#pragma once
// Feed addresses. A user's token is derived from a server key (<data dir>/keys/calendar-feed-key, 0600) and a
// per-user random nonce, so the token itself is stored nowhere: the database holds the nonce and the token's
// digest (to find the feed of an address). A new nonce makes a new address and retires the old one.
#include <string>

#include "uvo/backend/status.h"

namespace uvo::calendar {

// 32 random bytes of key material.
struct FeedKey {
  std::string bytes;
};

// Loads the key file, creating it (atomically, so several processes agree on one key) when missing.
backend::Result<FeedKey> load_or_create_feed_key(const std::string& file);
// A new random nonce (hex).
std::string new_feed_nonce();
// The URL-safe token (43 characters) of a user's feed.
std::string feed_token(const FeedKey& key, const std::string& uid, const std::string& nonce);
// The digest (hex) under which a token is looked up.
std::string token_digest(const std::string& token);
// True when `token` has the shape of a feed token (so nothing else reaches the database).
bool well_formed_token(const std::string& token);

}  // namespace uvo::calendar
