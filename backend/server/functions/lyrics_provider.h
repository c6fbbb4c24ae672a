#pragma once
// The lyrics provider: an LRCLIB-style HTTP API (GET <base>/api/get and <base>/api/search).
#include <optional>
#include <string>

#include "uvo/backend/status.h"

namespace uvo::functions {

// The plain lyrics of a song at the provider at `base_url`, or nullopt when it has none
// (404, no match, an instrumental). unavailable when the provider fails or does not answer in time.
backend::Result<std::optional<std::string>> provider_lyrics(const std::string& base_url, const std::string& title,
                                                            const std::string& artist, long timeout_ms);

}  // namespace uvo::functions
