#pragma once
// Decoding of client requests (HTTP bodies and WebSocket messages) into typed requests, and the
// JSON form of documents in answers. Everything from the network passes through here first.
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uvo/backend/query.h"
#include "uvo/backend/status.h"
#include "uvo/backend/write.h"

namespace uvo::backend {

// Most writes in one commit.
inline constexpr size_t kMaxWritesPerCommit = 500;

// One decoded request.
struct Request {
  enum class Kind { kGet, kQuery, kCount, kCommit, kListen, kUnlisten, kAuth, kPing };
  Kind kind = Kind::kPing;
  std::optional<int64_t> id;      // request id echoed in WebSocket answers
  std::optional<int64_t> target;  // listener id (listen/unlisten)
  std::string path;               // get, and listen to one document
  std::optional<Query> query;     // query, count, and listen to a query
  std::vector<Write> writes;      // commit
  std::string token;              // auth ("" signs out)
};

// Parses JSON text with the server's limits (size, nesting). invalid-argument when malformed.
Result<boost::json::value> parse_json(std::string_view text);
// Decodes {"op": "...", ...}; `op_override` names the operation when the URL already does (HTTP).
Result<Request> decode_request(const boost::json::value& json, std::string_view op_override = {});
// parse_json + decode_request.
Result<Request> decode_request_text(std::string_view text, std::string_view op_override = {});
// Decodes a query object.
Result<Query> decode_query(const boost::json::value& json);
// Decodes one write object.
Result<Write> decode_write(const boost::json::value& json);
// {"path","fields","createTime","updateTime"} of a document.
boost::json::object document_to_json(const struct Document& doc);

}  // namespace uvo::backend
