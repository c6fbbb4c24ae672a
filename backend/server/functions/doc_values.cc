/*
 * Provides typed readers over a document's field map that return a default instead of failing when
 * a field is missing or has another type. It also provides microsecond and Timestamp conversions
 * and builders for the Writes the functions commit. Map and array readers return copies, so
 * callers edit the copy and store it back, as apply_coin_change does.
 */
#include "doc_values.h"

#include <ctime>

namespace uvo::functions {

std::string text_field(const Map& fields, const std::string& name) {
  auto it = fields.find(name);
  if (it == fields.end()) return {};
  const auto* s = std::get_if<std::string>(&it->second.v);
  return s ? *s : std::string();
}

// Doubles are truncated toward zero by the cast: 2.9 gives 2 and −2.9 gives −2.
int64_t int_field(const Map& fields, const std::string& name, int64_t fallback) {
  auto it = fields.find(name);
  if (it == fields.end()) return fallback;
  if (const auto* i = std::get_if<int64_t>(&it->second.v)) return *i;
  if (const auto* d = std::get_if<double>(&it->second.v)) return static_cast<int64_t>(*d);
  return fallback;
}

bool bool_field(const Map& fields, const std::string& name, bool fallback) {
  auto it = fields.find(name);
  if (it == fields.end()) return fallback;
  const auto* b = std::get_if<bool>(&it->second.v);
  return b ? *b : fallback;
}

std::optional<Timestamp> time_field(const Map& fields, const std::string& name) {
  auto it = fields.find(name);
  if (it == fields.end()) return std::nullopt;
  const auto* t = std::get_if<Timestamp>(&it->second.v);
  if (!t) return std::nullopt;
  return *t;
}

// Returns a copy, so editing the result never changes `fields`.
Map map_field(const Map& fields, const std::string& name) {
  auto it = fields.find(name);
  if (it == fields.end() || !it->second.map()) return {};
  return *it->second.map();
}

Array array_field(const Map& fields, const std::string& name) {
  auto it = fields.find(name);
  if (it == fields.end() || !it->second.array()) return {};
  return *it->second.array();
}

// C++ division truncates toward zero, so negative times are shifted to floor division. For
// example, us = −1 gives s = 0 and rest = −1, which becomes s = −1 and rest = 999999, so the
// result is Timestamp{−1, 999999000}.
Timestamp timestamp_of_us(int64_t us) {
  int64_t s = us / 1000000;
  int64_t rest = us % 1000000;
  if (rest < 0) {
    rest += 1000000;
    --s;
  }
  // Nanos always lie in [0, 1e9) and are a multiple of 1000.
  return Timestamp{s, static_cast<int32_t>(rest * 1000)};
}

// Any nanos below a whole microsecond are dropped by the integer division.
int64_t us_of(const Timestamp& t) { return t.seconds * 1000000 + t.nanos / 1000; }

// Uses gmtime_r, so the day changes at UTC midnight whatever the server's time zone. For example,
// us = 0 gives "1970-01-01".
std::string utc_day(int64_t us) {
  std::time_t t = static_cast<std::time_t>(timestamp_of_us(us).seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // Sixteen bytes hold "yyyy-MM-dd" and its terminator for four-digit years.
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

namespace {

// Each named field becomes a kServerTimestamp transform applied at commit.
void add_server_times(Write& w, const std::vector<std::string>& fields) {
  for (const auto& f : fields) {
    backend::FieldTransform t;
    t.field = {f};
    t.kind = backend::TransformKind::kServerTimestamp;
    w.transforms.push_back(std::move(t));
  }
}

}  // namespace

Write set_document(std::string path, Map fields, std::vector<std::string> server_time_fields) {
  Write w;
  w.kind = Write::Kind::kSet;
  w.path = std::move(path);
  w.fields = std::move(fields);
  add_server_times(w, server_time_fields);
  return w;
}

Write update_fields(std::string path, Map fields) {
  Write w;
  w.kind = Write::Kind::kUpdate;
  w.path = std::move(path);
  // The mask names each top-level key, so only those fields are replaced and the rest of the
  // document stays as it is.
  for (const auto& [name, value] : fields) w.mask.push_back({name});
  w.fields = std::move(fields);
  w.merge = true;
  w.must_exist = true;
  return w;
}

// Built on set_document, then must_exist is set to false explicitly.
Write create_document(std::string path, Map fields, std::vector<std::string> server_time_fields) {
  Write w = set_document(std::move(path), std::move(fields), std::move(server_time_fields));
  w.must_exist = false;
  return w;
}

}  // namespace uvo::functions
