// The file endpoints under /v1/storage/ (see backend/PROTOCOL.md), checked by the file rules, and the
// removal of a deleted account's files.
#include <boost/json.hpp>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "uvo/backend/services.h"
#include "uvo/postgres/connection.h"
#include "uvo/postgres/module.h"
#include "uvo/rules/access_rules.h"
#include "uvo/storage/file_store.h"

namespace uvo::storage {
namespace {

using backend::Caller;
using backend::Code;
using backend::error;
using backend::error_response;
using backend::HttpRequest;
using backend::HttpResponse;
using backend::json_response;

// Formats milliseconds since the Unix epoch as UTC ISO 8601 with milliseconds. Whole seconds go
// through gmtime_r and strftime, and the remainder is appended as three digits. For example, 5123
// becomes "1970-01-01T00:00:05.123Z".
std::string iso_ms(int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms % 1000));
  return out;
}

// Both name and fullPath carry the whole path. shortName is what follows the last slash, so
// "avatars/u1/a.png" gives "a.png"; a path without a slash is used whole. The object's token is
// exposed as downloadTokens.
boost::json::object meta_json(const ObjectMeta& m, const std::string& bucket) {
  auto slash = m.path.rfind('/');
  return {{"name", m.path},
          {"bucket", bucket},
          {"fullPath", m.path},
          {"size", m.size},
          {"contentType", m.content_type},
          {"timeCreated", iso_ms(m.created_ms)},
          {"updated", iso_ms(m.updated_ms)},
          {"md5Hash", m.md5_hash},
          {"downloadTokens", m.token},
          {"shortName", slash == std::string::npos ? m.path : m.path.substr(slash + 1)}};
}

// Callers who are not signed in get unauthenticated, and signed-in callers get permission-denied,
// so a client can tell whether signing in could help.
HttpResponse denied(const Caller& caller) {
  if (!caller.signed_in)
    return error_response(
        error(Code::kUnauthenticated, "User is not authenticated, please authenticate and try again."));
  return error_response(error(Code::kPermissionDenied, "User does not have permission to access this object."));
}

// Content types are kept short and free of line breaks.
std::string clean_content_type(std::string ct) {
  // Truncation comes before the check, so only the first 200 bytes are examined. Any byte below
  // 0x20 among them, which includes the line breaks, replaces the whole type with
  // application/octet-stream.
  if (ct.size() > 200) ct.resize(200);
  for (char c : ct)
    if (c == '\r' || c == '\n' || static_cast<unsigned char>(c) < 0x20) return "application/octet-stream";
  return ct;
}

// The most one account may keep in stored files (avatars and attachments together).
constexpr int64_t kQuotaBytes = 50LL << 20;

// The account a stored path belongs to: the second segment of avatars/{uid}/... and
// feedback_attachments/{uid}/...
std::string owner_of(const std::string& path) {
  // Takes the second segment of any path, whatever its first: "avatars/u1/pic.png" gives "u1". A
  // path with fewer than two slashes gives "", and the upload then skips the quota check.
  auto a = path.find('/');
  if (a == std::string::npos) return {};
  auto b = path.find('/', a + 1);
  return b == std::string::npos ? std::string() : path.substr(a + 1, b - a - 1);
}

// The type a stored file is served as: one well-formed type from a short list, else a download.
std::string served_type(const std::string& stored) {
  // Parameters after ';' are dropped, trailing spaces and tabs are trimmed, and the result is
  // lowercased before matching. For example, "Image/PNG; charset=x" is served as image/png, while
  // "text/html" falls back to application/octet-stream.
  static const char* kAllowed[] = {"image/png",  "image/jpeg", "image/gif", "image/webp", "application/pdf",
                                   "text/plain", "audio/mpeg", "audio/wav", "audio/ogg",  "video/mp4"};
  std::string t = stored.substr(0, stored.find(';'));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* a : kAllowed)
    if (t == a) return t;
  return "application/octet-stream";
}

// Every byte is examined whatever the position of the first difference, so the running time
// depends only on the length. Strings of different lengths return false at once.
bool tokens_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace
}  // namespace uvo::storage

namespace uvo::backend {

// A PostgreSQL URL in the database setting selects the store shared by several nodes; any other
// value selects the local store under data_dir/storage.
Status register_storage(Services& services) {
  using namespace uvo::storage;
  const std::string database = services.config->setting(uvo::postgres::kDatabaseSetting);
  auto opened = uvo::postgres::is_postgres_url(database)
                    ? FileStore::open_postgres(database)
                    : FileStore::open(std::filesystem::path(services.config->data_dir) / "storage");
  if (!opened.ok()) return error(opened.status().code, "storage: " + opened.status().message);
  // services.keep holds this shared pointer, so the store outlives the handlers below, which
  // capture only a reference to it.
  std::shared_ptr<FileStore> owned = std::move(opened.value());
  services.keep(owned);
  FileStore& store = *owned;
  const std::string bucket = "default";

  // On account deletion, both per-account folders are emptied and the removed counts are ignored.
  // The trailing slash keeps uid "u1" from matching "u10".
  services.add_account_deleted_hook([&store](const std::string& uid) {
    store.remove_prefix("avatars/" + uid + "/");
    store.remove_prefix("feedback_attachments/" + uid + "/");
  });

  // Upload: POST /v1/storage/o?name=<path>, the body is the file's bytes.
  services.router->add("POST", "/v1/storage/o", [&store, bucket](const HttpRequest& req, const Caller& caller) {
    // Only the exact path is an upload; any longer path reaching this handler gets not-found.
    if (req.path != "/v1/storage/o") return error_response(error(Code::kNotFound, "Not found."));
    std::string path = req.query_param("name").value_or("");
    if (!valid_object_path(path)) return error_response(error(Code::kInvalidArgument, "Invalid file path."));
    // The cleaned content type is checked by the rules and is also the one stored by put.
    uvo::rules::FileWrite w{static_cast<int64_t>(req.body.size()), clean_content_type(req.header("content-type"))};
    auto existing = store.stat(path);
    // Whether the object already exists decides if the create or the update rule applies.
    auto op = existing ? uvo::rules::FileOp::kUpdate : uvo::rules::FileOp::kCreate;
    if (!uvo::rules::allow_file(caller, op, path, &w)) {
      // Say which limit was passed when that is the only reason.
      int64_t limit = uvo::rules::file_size_limit(path);
      // Runs the rule check again with size 0. If that passes, size was the only reason for
      // refusal and the limit is reported. Callers who are not signed in always get the plain
      // unauthenticated reply.
      if (limit > 0 && w.size > limit && caller.signed_in) {
        uvo::rules::FileWrite small{0, w.content_type};
        if (uvo::rules::allow_file(caller, op, path, &small))
          return error_response(
              error(Code::kPermissionDenied, "The file is too large: at most " + std::to_string(limit) + " bytes."));
      }
      return denied(caller);
    }
    // Each account's files together stay within its quota (a replaced file no longer counts).
    if (std::string owner = owner_of(path); !owner.empty()) {
      // Sums both folders of the owner and excludes the file being replaced. For example, 40 MiB
      // used, replacing a 5 MiB file with a 12 MiB one: 40 - 5 + 12 = 47 MiB, which is within the
      // 50 MiB quota.
      int64_t used =
          store.bytes_under("avatars/" + owner + "/") + store.bytes_under("feedback_attachments/" + owner + "/");
      if (existing) used -= existing->size;
      if (used + w.size > kQuotaBytes) {
        return error_response(error(Code::kResourceExhausted, "Your files use all of your storage (" +
                                                                  std::to_string(kQuotaBytes >> 20) +
                                                                  " MiB). Delete some before uploading more."));
      }
    }
    // Store errors, such as an invalid path or a failed write, are passed to the client with their
    // own code.
    auto meta = store.put(path, req.body, w.content_type);
    if (!meta.ok()) return error_response(meta.status());
    return json_response(200, meta_json(*meta, bucket));
  });

  // Metadata, content (?alt=media, by address token or by rules) and deletion: /v1/storage/o/<path>.
  auto object_path = [](const HttpRequest& req) { return req.path.substr(std::string("/v1/storage/o/").size()); };
  services.router->add(
      "GET", "/v1/storage/o/", [&store, bucket, object_path](const HttpRequest& req, const Caller& caller) {
        std::string path = object_path(req);
        if (!valid_object_path(path)) return error_response(error(Code::kInvalidArgument, "Invalid file path."));
        auto meta = store.stat(path);
        // Without alt=media the reply is metadata only. A token never grants metadata, because
        // by_token also requires media.
        const bool media = req.query_param("alt").value_or("") == "media";
        std::string token = req.query_param("token").value_or("");
        // A token is honoured only for a stored object. When the object is missing, the rules
        // decide first, so a caller without read access learns only that access is denied, not
        // whether the object exists.
        bool by_token = media && meta && !token.empty() && tokens_equal(token, meta->token);
        if (!by_token && !uvo::rules::allow_file(caller, uvo::rules::FileOp::kRead, path, nullptr))
          return denied(caller);
        if (!meta) return error_response(error(Code::kNotFound, "Object '" + path + "' does not exist."));
        if (!media) return json_response(200, meta_json(*meta, bucket));
        // read matches the blob name from stat, so content replaced in between reads as not-found
        // rather than mixing versions.
        auto bytes = store.read(*meta);
        if (!bytes.ok()) return error_response(bytes.status());
        HttpResponse r;
        r.content_type = served_type(meta->content_type);
        r.body = std::move(bytes.value());
        // Stored files never run as pages of this origin.
        r.headers.push_back({"X-Content-Type-Options", "nosniff"});
        // The sandbox directive and default-src 'none' keep stored HTML or script from running
        // with this origin's rights. Images from the same origin and data URLs remain allowed.
        r.headers.push_back({"Content-Security-Policy",
                             "sandbox; default-src 'none'; img-src 'self' data:; style-src 'unsafe-inline'"});
        // Images, PDF, audio and video display in the browser; text/plain and octet-stream are
        // downloaded as attachments.
        bool inline_ok = r.content_type.rfind("image/", 0) == 0 || r.content_type == "application/pdf" ||
                         r.content_type.rfind("audio/", 0) == 0 || r.content_type.rfind("video/", 0) == 0;
        r.headers.push_back({"Content-Disposition", inline_ok ? "inline" : "attachment"});
        // Content may be cached by the client only, and for five minutes.
        r.headers.push_back({"Cache-Control", "private, max-age=300"});
        return r;
      });

  services.router->add("DELETE", "/v1/storage/o/", [&store, object_path](const HttpRequest& req, const Caller& caller) {
    std::string path = object_path(req);
    if (!valid_object_path(path)) return error_response(error(Code::kInvalidArgument, "Invalid file path."));
    // Rules come before the existence check, so a caller without delete access cannot probe which
    // paths exist.
    if (!uvo::rules::allow_file(caller, uvo::rules::FileOp::kDelete, path, nullptr)) return denied(caller);
    if (!store.remove(path)) return error_response(error(Code::kNotFound, "Object '" + path + "' does not exist."));
    return json_response(200, boost::json::object{});
  });
  return Status::Ok();
}

}  // namespace uvo::backend
